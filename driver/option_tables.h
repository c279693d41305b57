// The options each engine's create and build commands know, as data: the
// option, whether it takes a value, and what the policy checks of it. A
// table lists every option of the command that quayside knows, allowed or
// not, so that a cluster or a value is read as the engine reads it and an
// option a volunteer allows by name is read right; a word no table knows is
// refused. Constant data; any thread.
#pragma once

#include <string>

#include "driver/option_grammar.h"

enum class EngineCommandKind { create, build };

// The table of engine_type's command (ENGINE_DOCKER, ENGINE_PODMAN or
// ENGINE_WSLC); null for any other engine type.
const OptionTable* option_table(int engine_type, EngineCommandKind command);

// Whether any table knows an option of this long name ("--device").
bool option_known(const std::string& long_name);
