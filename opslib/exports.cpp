// The exported functions of the selection dialogue: thin adapters from the
// host's C arguments to the dialogue of the calling thread. No exception
// leaves them.
#include "opslib/codes.h"
#include "opslib/export_rows.h"
#include "opslib/selection.h"
#include "opslib/zenops.h"

// A handle that names no list box of the library would leave the host's
// lists empty and its marks unread with nothing said: a call that receives
// one answers 98 before it changes anything. The end phases use no list
// and take any handles, so that a host whose windows are gone still ends
// its dialogue.

extern "C" int getvalue(const char* in, const char* out, const char* valuesetdir, const char* ini, int phase,
                        zenops_window h1, zenops_window h2, zenops_window h3, zenops_window h4, zenops_window h5,
                        zenops_window h6, zenops_window h7, zenops_window h8, zenops_window h9, zenops_window h10,
                        zenops_window h11, zenops_window h12, zenops_window h13, zenops_window h14,
                        zenops_window h15, zenops_window h16, char* elimout, int secrecy, const char* lang) {
    const auto call = [&] {
        return ops_call{.in = c_text(in), .ini = c_text(ini), .valuesets = c_text(valuesetdir)};
    };
    return ops_export_guarded("getvalue", call, [&]() -> int {
        getvalue_args a;
        a.in = in;
        a.out = out;
        a.valueset_folder = valuesetdir;
        a.ini = ini;
        a.phase = phase;
        a.lists = {h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16};
        a.elimout = elimout;
        a.secrecy = secrecy;
        a.lang = lang;
        if (phase != 3 && !live_lists(a.lists)) return ops_names_nothing;
        return run_getvalue(ops_globals(), a);
    });
}

extern "C" int srvalues(const char* out, int phase, zenops_window hvars, zenops_window h1, zenops_window h2,
                        zenops_window h3, zenops_window h4, zenops_window h5, zenops_window h6, zenops_window h7,
                        zenops_window h8, zenops_window h9, zenops_window h10, zenops_window h11,
                        zenops_window h12, zenops_window h13, zenops_window h14, zenops_window h15,
                        zenops_window h16, const char* newname, int secrecy) {
    return ops_export_guarded("srvalues", [] { return ops_call{}; }, [&]() -> int {
        srvalues_args a;
        a.out = out;
        a.phase = phase;
        a.hvars = hvars;
        a.lists = {h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16};
        a.newname = newname;
        a.secrecy = secrecy;
        if (phase != 8 && (!live_lists(a.lists) || !live_list(hvars))) return ops_names_nothing;
        return run_srvalues(ops_globals(), a);
    });
}

extern "C" int zoomvar(const char* varname, char* out) {
    return ops_export_guarded("zoomvar", [] { return ops_call{}; },
                              [&]() -> int { return run_zoomvar(ops_globals(), varname, out); });
}

extern "C" int getcodes(const char* in, zenops_window h1, zenops_window h2, zenops_window h3, zenops_window h4,
                        zenops_window h5, zenops_window h6, zenops_window h7, zenops_window h8, zenops_window h9,
                        zenops_window h10, zenops_window h11, zenops_window h12, zenops_window h13,
                        zenops_window h14, zenops_window h15, zenops_window h16) {
    return ops_export_guarded("getcodes", [&] { return ops_call{.in = c_text(in)}; }, [&]() -> int {
        const value_lists lists = {h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16};
        if (!live_lists(lists)) return ops_names_nothing;
        return run_getcodes(in, lists);
    });
}
