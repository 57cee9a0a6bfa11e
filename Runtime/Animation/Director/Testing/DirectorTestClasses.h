// The definitions of the director tests' managed classes (declared in
// DirectorTestSupport.h): include this header from one file of a program only.
#pragma once

#include "Runtime/Animation/Director/Testing/DirectorTestSupport.h"

// Each string is tied to a C++ member by pointer. Renaming the member breaks the build here, while
// a changed string still compiles and shows up only at run time.
QUARN_DEFINE_MANAGED_TYPE(directortest::JournalPlayable)
{
    typedef directortest::JournalPlayable J;
    builder.Name("DirectorTests", "JournalPlayable").Base<QuarnEngine::Experimental::Director::ScriptPlayable>().Attributes(kTypeAttrPublic);
    builder.Field("raiseInProcess", &J::raiseInProcess);
    builder.Method("PrepareFrame", &J::PrepareFrame).Method("ProcessFrame", &J::ProcessFrame);
    builder.Method("OnSetTime", &J::OnSetTime).Method("OnSetPlayState", &J::OnSetPlayState);
    builder.Method("OnDestroy", &J::OnDestroy);
}
// PrepareFrame is the one method entered, so the other callbacks that JournalPlayable has are
// absent from this class.
QUARN_DEFINE_MANAGED_TYPE(directortest::PrepareOnlyPlayable)
{
    typedef directortest::PrepareOnlyPlayable P;
    builder.Name("DirectorTests", "PrepareOnlyPlayable").Base<QuarnEngine::Experimental::Director::ScriptPlayable>().Attributes(kTypeAttrPublic);
    builder.Method("PrepareFrame", &P::PrepareFrame);
}
// Name, base and attributes alone: the class adds no method entry to those of ScriptPlayable.
QUARN_DEFINE_MANAGED_TYPE(directortest::QuietPlayable)
{
    builder.Name("DirectorTests", "QuietPlayable").Base<QuarnEngine::Experimental::Director::ScriptPlayable>().Attributes(kTypeAttrPublic);
}

