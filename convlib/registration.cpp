/*
 * Gathers the conversion library's registration rows in one array and appends them after the
 * exports' rows, giving zenconv its full list.
 */
#include "convlib/registration.h"

std::span<const export_registration* const> conversion_registrations() {
    // Static, so the returned span refers to storage that outlives the call.
    static const export_registration* const rows[] = {
        &dbakonv2005_registration,
        &nsdkonv_registration,
        &savezt_registration,
    };
    return rows;
}

std::vector<const export_registration*> zenconv_registrations() {
    std::vector<const export_registration*> rows(export_registrations().begin(), export_registrations().end());
    rows.insert(rows.end(), conversion_registrations().begin(), conversion_registrations().end());
    return rows;
}
