#pragma once
// Transforms and services that record what the framework does with them.

#include "coder/Services.hpp"
#include "framework/AbstractTransform.hpp"
#include "framework/Dictionary.hpp"

#include <stdexcept>
#include <string>
#include <vector>

namespace QV::xform::test {

/// The calls of one run, as "begin X", "X:fcn", "finalize X", "end X".
inline std::vector<std::string>& journal() {
    static std::vector<std::string> sJournal;
    return sJournal;
}

class RecordingObserver : public TransformObserver {
public:
    void beginTransform(std::string const& aName) override {
        journal().push_back("begin " + aName);
    }
    void endTransform(std::string const& aName) override { journal().push_back("end " + aName); }
};

class RecordingServices : public Services {
public:
    TransformObserver* getTransformObserver() const override { return &fObserver; }
    CG::Service const& getCGService() const override {
        throw std::logic_error("no IR service here");
    }
    ErrorManager* getErrorManager() const override { return nullptr; }
    TransformOptions const* getOptions() const override { return &fOptions; }
    LoweringService* getLoweringService() const override { return nullptr; }

private:
    mutable RecordingObserver fObserver;
    TransformOptions fOptions;
};

} // namespace QV::xform::test
