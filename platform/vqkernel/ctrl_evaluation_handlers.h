// What the program does round every control evaluation of the kernel (ctrlPreEvaluate and
// ctrlPostEvaluate in fit_binding.h).
#pragma once

namespace kernel::script {
class Value;
}

// The first handler runs as an evaluation begins, with its owner window, and answers a value that the
// second is given back as that evaluation ends (inner ones first). Null handlers remove the pair.
// Answers a number for the registration (never 0).
using ctrl_pre_handler = kernel::script::Value (*)(void* owner);
using ctrl_post_handler = int (*)(const kernel::script::Value& saved);
long ctrlSetPrePostHandlers(ctrl_pre_handler pre, ctrl_post_handler post);
