/*
 * Keeps one process-wide design record, built on first use; card_path_enabled lets an unset
 * variable leave the record's choice standing.
 */
#include "design.h"

#include <cstdlib>
#include <cstring>

namespace xf {
namespace {

Design& record() {
    static Design current;
    return current;
}

} // namespace

const Design& design_ref() { return record(); }

void set_design(const Design& r) { record() = r; }

bool card_path_enabled() {
    if (!design_ref().rounded) return false;
    const char* v = std::getenv("PAVLUNE_ROUNDED");
    return !v || (std::strcmp(v, "0") != 0 && std::strcmp(v, "off") != 0);
}

} // namespace xf
