#include "framework/FXBase.h"

FXBase::FXBase() {
    // The stabilisers and the reveal start warming up at once; the motion and physics pairs
    // are set to 2 by the field-target check before their first use.
    stabilisation.stabilisedInputPair.warmUp = 2;
    stabilisation.revealPair.warmUp = 2;
    fields.maskFieldPair.warmUp = 2;
}

float FXBase::ParamValueOr(const char* name, float fallback) const {
    const std::shared_ptr<ffglqs::Param> param = FindParam(name);
    return param ? param->GetValue() : fallback;
}
