/*
 * Unmutes the store before syncing the scene controller; a model that is unset is skipped.
 */
#include "PopoverActions.h"

namespace lk {

void PopoverActions::unmuteAll() {
    if (store_) {
        store_->unmuteAll();
    }
    if (scenes_) {
        scenes_->syncWithAudio();
    }
}

}  // namespace lk
