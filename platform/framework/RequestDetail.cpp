/*
 * Builds a RequestDetail through chained calls. Each Add appends one predicate record of column,
 * operator, value type and value bytes. Each Set overwrites one settings field, so the last call
 * for a setting wins. Every method returns the object itself, so calls chain in any order.
 */
#include "platform/framework/RequestDetail.h"

#include <cstring>

#include "platform/framework/GIR6_FILTERINFO.h"

RequestDetail& RequestDetail::AddTextPredicate(const std::string& column, _IntfOper oper,
                                               const std::string& value) {
    predicates_.push_back(Predicate{column, oper, GIR6_TYPE_CHAR, value});
    return *this;
}

RequestDetail& RequestDetail::AddIntegerPredicate(const std::string& column, _IntfOper oper,
                                                  int value) {
    // The integer travels as its raw sizeof(int) host-order bytes, so 7 on a little-endian host
    // becomes 07 00 00 00; vuaxo turns these back into the text "7" only when the length is
    // exactly sizeof(int).
    std::string bytes(sizeof value, '\0');
    std::memcpy(&bytes[0], &value, sizeof value);
    predicates_.push_back(Predicate{column, oper, GIR6_TYPE_INTEGER, bytes});
    return *this;
}

RequestDetail& RequestDetail::AddPredicate(const std::string& column, _IntfOper oper,
                                           int valueType, const std::string& bytes) {
    // Stored as given, with no check of type against length; a second predicate on the same column
    // is kept beside the first.
    predicates_.push_back(Predicate{column, oper, valueType, bytes});
    return *this;
}

RequestDetail& RequestDetail::AddParma(const std::string& text) {
    return AddTextPredicate("PARMA", INTF_EQ, text);
}

RequestDetail& RequestDetail::AddSubnode(const std::string& name) {
    // Subnodes accumulate in call order; a name given twice is appended twice.
    settings_.subnodes.push_back(name);
    return *this;
}

RequestDetail& RequestDetail::SetHistory(bool history) {
    settings_.history = history;
    return *this;
}

RequestDetail& RequestDetail::SetInterval(int seconds) {
    settings_.interval = seconds;
    return *this;
}

RequestDetail& RequestDetail::SetSampleType(int sampleType) {
    settings_.sampleType = sampleType;
    return *this;
}

RequestDetail& RequestDetail::SetSituation(const std::string& name) {
    settings_.situation = name;
    return *this;
}

RequestDetail& RequestDetail::SetDestinationNode(const std::string& name) {
    settings_.destination = name;
    return *this;
}
