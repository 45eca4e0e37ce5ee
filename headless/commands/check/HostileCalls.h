// The calls the check makes in a child process, so that a crash ends the child and not the
// check: an instance de-instantiated without a frame (which hosts do, when a VJ drops an
// effect on a slot and takes it off again: part of the host contract), and the calls a
// careless host may make and none should (robustness): null record addresses for every
// function that takes a record, parameter indices past the end, NaN and infinite parameter
// values, a storm of instances and resizes at changing sizes. Each is named, so that a child
// can make them one by one and the parent can tell which one a crash came from
// (CheckChild.h).
#pragma once

#include "headless/commands/check/CheckReport.h"
#include "headless/commands/check/ProbeFrame.h"
#include "headless/core/PluginInstance.h"
#include "headless/core/PluginLibrary.h"

#include <memory>
#include <string>
#include <vector>

namespace ffglhost {

struct HostileCall {
    std::string id;       // one word, for the child's command line: "null-record-41"
    std::string label;    // for the report: "null record, get range (41)"
    std::string section;  // kContractSection or kRobustnessSection
};

// Every call, in the order the check makes them: the contract's first.
const std::vector<HostileCall>& hostileCalls();
const HostileCall* findHostileCall(const std::string& id);

// The plug-in the calls are made on, with an instance and a frame made when first needed and
// kept from call to call. Needs a current GL context.
class HostileCallSubject {
public:
    explicit HostileCallSubject(headless::PluginLibrary& library) : library_(library) {}
    HostileCallSubject(const HostileCallSubject&) = delete;
    HostileCallSubject& operator=(const HostileCallSubject&) = delete;

    headless::PluginLibrary& library() { return library_; }
    // Null (and the reason in error) if the plug-in refuses to instantiate.
    headless::PluginInstance* instance(std::string& error);
    ProbeFrame& frame();
    // Releases the instance and the frame; the GL context must be current.
    void release();

private:
    headless::PluginLibrary& library_;
    std::unique_ptr<headless::PluginInstance> instance_;
    std::unique_ptr<ProbeFrame> frame_;
};

struct HostileOutcome {
    Verdict verdict = Verdict::Pass;
    std::string detail;
};

// Makes the call named id. A plug-in that survives passes; one that answers with NaN
// pixels or GL errors afterwards gets a warning. Crashes are the caller's to catch.
HostileOutcome makeHostileCall(const std::string& id, HostileCallSubject& subject);

}  // namespace ffglhost
