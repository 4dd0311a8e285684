// The seam between the virtual PC and the bench. The layer calls these; the bench
// (bench/sim) implements them.
#pragma once
#include "pc/platform.h"

namespace bench {
// Called by pc::init in demo and scripted modes, after the layer's own devices exist:
// puts the simulated test set on the port bus at cfg.lpt_base (unless lpt is "none"),
// the GPS receiver behind COM1/COM2 where configured "gps-sim", loads the relay model,
// and in scripted mode starts the operator script.
void attach(const pc::Config& cfg);
// Called at exit after the test set has been made safe: flush the bench log.
void detach(int exit_code);
// Called by the layer's supervisor in a process whose simulated test set died with the
// child program: puts a test set without a relay on the bus at cfg.lpt_base that writes
// to the child's frame log (--frame-log), so that what the supervisor sends after the
// child's death can be checked. Nothing when there is no frame log or no simulated set.
void attach_safe_standin(const pc::Config& cfg);
}   // namespace bench

namespace bench {
// Called by the layer around the start of a child program (pc::spawn_wait, pc::command),
// in the parent: the operator script goes on in the child from the parent's next action,
// and the parent takes it up again after the child's last one when the child has ended.
// (The child finds its place through the environment that before_child sets.)
void before_child();
void after_child();
}   // namespace bench
