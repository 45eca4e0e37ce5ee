// The compiled programs of a network's passes: one per distinct variant (kind, kernel, stride,
// gates, activations), shared by every pass that needs it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ffglex/ShaderProgram.h"
#include "network/model/NetworkDescription.h"
#include "network/runtime/NetworkPlan.h"

namespace network {

class NetworkPrograms {
public:
    // `constantBlock`: the vec4s of the constants' uniform block in every program.
    explicit NetworkPrograms(int constantBlock) : constantBlock(constantBlock) {}

    // The program for `pass`, compiled on first use; null (and the compiler's log in `error`)
    // when it does not compile.
    ffglex::ShaderProgram* For(const NetworkDescription& description, const NetworkPass& pass, std::string& error);
    void Release();
    int Count() const { return static_cast<int>(programs.size()); }

    // The full fragment text of `pass`'s program.
    static std::string FragmentText(const NetworkDescription& description, const NetworkPass& pass,
                                    int constantBlock);

private:
    int constantBlock;
    std::map<std::string, std::unique_ptr<ffglex::ShaderProgram>> programs;
};

}  // namespace network
