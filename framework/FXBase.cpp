#include "framework/FXBase.h"

FXBase::FXBase() = default;

float FXBase::ParamValueOr(const char* name, float fallback) const {
    const std::shared_ptr<ffglqs::Param> param = FindParam(name);
    return param ? param->GetValue() : fallback;
}
