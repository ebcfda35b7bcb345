#include "design.h"

namespace xf {

const Design& design_ref() {
    static const Design record;
    return record;
}

} // namespace xf
