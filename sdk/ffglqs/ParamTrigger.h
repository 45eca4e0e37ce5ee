// An event parameter: the host sends 1 when the user fires it and 0 afterwards. A rising edge is
// remembered until the plug-in takes it, so an event that comes and goes between two frames is
// not lost.
#pragma once

#include "ffglqs/Param.h"

namespace ffglqs {

class ParamTrigger : public Param {
public:
    explicit ParamTrigger(std::string name) : Param(std::move(name), FF_TYPE_EVENT, 0.0f) {}

    static std::shared_ptr<ParamTrigger> Create(std::string name) {
        return std::make_shared<ParamTrigger>(std::move(name));
    }

    void SetValue(float newValue) override {
        const bool on = newValue > 0.5f;
        if (on && !(value > 0.5f)) pending = true;
        value = on ? 1.0f : 0.0f;
    }

    // True once for each time the event fired since the last call.
    bool Take() {
        const bool fired = pending;
        pending = false;
        return fired;
    }

private:
    bool pending = false;
};

}  // namespace ffglqs
