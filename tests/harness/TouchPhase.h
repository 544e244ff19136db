// The name of a button's touch phase, for event logs that tests compare against.
#pragma once

#include "engine/ui/Widget.h"

namespace harness {

inline const char* phaseName(engine::TouchEventType t) {
    switch (t) {
        case engine::TouchEventType::BEGAN: return "began";
        case engine::TouchEventType::MOVED: return "moved";
        case engine::TouchEventType::ENDED: return "ended";
        case engine::TouchEventType::CANCELED: return "cancelled";
    }
    return "?";
}

}  // namespace harness
