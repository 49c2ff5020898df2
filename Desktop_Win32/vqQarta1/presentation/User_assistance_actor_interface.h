// The actor an animation job of the assistance works on: whatever a job animates is called through
// this interface on the user-interface thread. It lives below the folders whose objects are actors, so
// that they need nothing of the assistance itself.
#pragma once

namespace User_assistance {

class Animation_job;

// Whoever a job animates: called on the user-interface thread with each update of its jobs. Eight
// operations, each answering 0 and doing nothing unless an actor gives it a body; the six reserved ones
// no actor of the program uses.
class User_assistance_actor_interface {
public:
    virtual ~User_assistance_actor_interface() = default;
    virtual long reserved_1(long) { return 0; }
    virtual long reserved_2(long, long, long, long, long) { return 0; }
    virtual long reserved_3(long) { return 0; }
    virtual long reserved_4(long, long, long) { return 0; }
    virtual long reserved_5(long) { return 0; }
    virtual long reserved_6(long, long, long) { return 0; }
    // Moves the actor one step of the job.
    virtual int animation_step(Animation_job& job) {
        (void)job;
        return 0;
    }
    // A second kind of step: the actor follows the job's mover toward the job's target. Nothing by
    // default.
    virtual int target_step(Animation_job& job) {
        (void)job;
        return 0;
    }
};

} // namespace User_assistance
