// The empty-slot rule of the records the user interface installs into the core: a slot left
// empty takes the record's no-op, so callers never test for null.
#pragma once

template <typename F>
constexpr F slot_or_none(F given, F none)
{
    return given ? given : none;
}
