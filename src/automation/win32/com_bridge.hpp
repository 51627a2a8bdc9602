#pragma once

#include <windows.h>
// The automation declarations need the ones above first.
#include <oleauto.h>

#include "automation/dispatch.hpp"
#include "automation/guid.hpp"

namespace vireo::automation {

GUID toGuid(const Guid& guid);

// A platform VARIANT as our Variant: integers of any width, doubles, bools, strings and
// arrays of strings; nothing for other types.
std::optional<Variant> fromVariant(const VARIANT& value);
// Our Variant as a new platform VARIANT that the caller owns (VariantClear).
void toVariant(const Variant& value, VARIANT& out);

// Serves one of our automation objects through the platform's IDispatch.
IDispatch* newComDispatch(Ref<Dispatch> object, const Guid& ownInterface);

// Serves one of our class factories through the platform's IClassFactory.
IClassFactory* newComClassFactory(Ref<ClassFactory> factory, const Guid& ownInterface);

// One of the platform's automation objects as ours, called by name through IDispatch.
Ref<Dispatch> wrapComDispatch(IDispatch* object);

}  // namespace vireo::automation
