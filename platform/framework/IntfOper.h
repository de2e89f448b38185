#pragma once
// Comparison operators of a request's filter predicates. The numbering is ours; tables only
// pass the value through to vuaxo::IsException.
enum _IntfOper {
    INTF_EQ = 0,
    INTF_NE = 1,
    INTF_LT = 2,
    INTF_LE = 3,
    INTF_GT = 4,
    INTF_GE = 5
};
