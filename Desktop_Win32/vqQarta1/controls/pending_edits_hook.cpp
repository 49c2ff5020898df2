#include "controls/pending_edits_hook.h"

#include <atomic>

namespace {
std::atomic<Pending_edits_committer> installed_pending_edits_committer{nullptr};
} // namespace

void set_pending_edits_committer(Pending_edits_committer committer) noexcept {
    installed_pending_edits_committer.store(committer);
}

int commit_pending_edits(int flag) {
    const Pending_edits_committer committer = installed_pending_edits_committer.load();
    return committer != nullptr ? committer(flag) : flag;
}
