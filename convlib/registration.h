// The registration rows of the exports that only zenconv has (dbakonv2005,
// nsdkonv, savezt), built of the exports' own record. The library layering
// puts them above the exports, so they are listed here rather than among
// export_registrations(); zenrun offers none of them, and their rows have
// no Function value and no step.
#pragma once

#include <span>
#include <vector>

#include "exports/frame/registration.h"

extern const export_registration dbakonv2005_registration;
extern const export_registration nsdkonv_registration;
extern const export_registration savezt_registration;

// The rows of zenconv's own exports.
std::span<const export_registration* const> conversion_registrations();

// Every export of zenconv: the exports' rows, then the conversion
// library's. A new export of either joins by its row alone.
std::vector<const export_registration*> zenconv_registrations();
