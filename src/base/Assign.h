// The one way a model changes an observed value: only a value that really differs is stored,
// so views redraw only on real change.
#pragma once

#include <utility>

namespace lk {

// Stores `value` in `field` and returns true when it differs from what `field` holds.
template <typename T, typename U>
bool assign(T& field, U&& value) {
    if (field == value) {
        return false;
    }
    field = std::forward<U>(value);
    return true;
}

// Stores `value` in `field` and emits `changed` on `model` when it differs.
template <typename Model, typename T, typename U>
void assign(Model* model, T& field, U&& value, void (Model::*changed)()) {
    if (assign(field, std::forward<U>(value))) {
        emit(model->*changed)();
    }
}

}  // namespace lk
