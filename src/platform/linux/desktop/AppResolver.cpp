/*
 * Answers which application a pid belongs to by combining the published snapshot with a fresh walk
 * up the process's ancestors. The chain's facts are gathered first, then matched against the
 * rules, and AppRules::decide picks a known application or a program to adopt. Each question loads
 * the snapshot once, so a publish meanwhile cannot mix old rules with new processes.
 */
#include "platform/linux/desktop/AppResolver.h"

namespace lk {

namespace {

// As deep as the workspace follows a new process's ancestors.
constexpr std::size_t kMaxChain = 64;

}  // namespace

AppResolver::AppResolver(QString procRoot) : process_(std::move(procRoot)) {}

void AppResolver::publish(std::shared_ptr<const AppRules> rules,
                          std::map<std::int32_t, RunningApp> known) {
    snapshot_.store(std::make_shared<const Snapshot>(Snapshot{std::move(rules), std::move(known)}));
}

std::optional<QString> AppResolver::applicationOf(std::int32_t pid) const {
    const std::shared_ptr<const Snapshot> snapshot = snapshot_.load();
    if (!snapshot || !snapshot->rules || pid <= 0) {
        return std::nullopt;
    }
    const AppRules& rules = *snapshot->rules;
    // The process and its ancestors, read afresh, as the workspace reads a process new to it.
    std::map<std::int32_t, AppRules::Facts> facts;
    std::vector<std::int32_t> chain;
    for (std::optional<std::int32_t> p = pid; p && *p > 1 && chain.size() < kMaxChain;
         p = process_.parentPid(*p)) {
        if (std::find(chain.begin(), chain.end(), *p) != chain.end()) {
            break;
        }
        chain.push_back(*p);
        AppRules::Facts f;
        // Any nonzero inode works: empty Facts hold 0, so readFacts takes the process as new.
        if (AppRules::readFacts(process_, *p, 1, f)) {
            facts.emplace(*p, std::move(f));
        }
    }
    // Matching waits for the whole chain, because match compares a process with its parent's facts
    // to tell a leader from its helpers.
    std::map<std::int32_t, RunningApp> found;
    for (std::int32_t p : chain) {
        if (!snapshot->known.count(p)) {
            if (auto app = rules.match(p, facts, process_)) {
                found.emplace(p, std::move(*app));
            }
        }
    }
    const auto known = [&](std::int32_t p) -> std::optional<RunningApp> {
        if (auto it = snapshot->known.find(p); it != snapshot->known.end()) {
            return it->second;
        }
        if (auto it = found.find(p); it != found.end()) {
            return it->second;
        }
        return std::nullopt;
    };
    const AppRules::Decision decision = rules.decide(pid, process_, known);
    if (decision.app) {
        return decision.app->bundleID;
    }
    // adopt is only a pid; looseProgram may still find no program there.
    if (decision.adopt) {
        if (auto program = rules.looseProgram(*decision.adopt, process_)) {
            return program->id;
        }
    }
    return std::nullopt;
}

}  // namespace lk
