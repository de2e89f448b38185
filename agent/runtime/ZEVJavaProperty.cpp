#include "agent/runtime/ZEVJavaProperty.h"

#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCTokenizer.h"

#include <cctype>
#include <cstring>

ZEV_TRACE_UNIT("ZEVCPRFI");

const char* ZEVJavaProperty::pDelimeter = "=";

namespace {
const char* const Masked = "********";
}

ZEVJavaProperty::ZEVJavaProperty(const char* key, const char* value)
    : key_(key ? key : ""), value_(value ? value : "") {
    ZEV_ENTRY("ZEVJavaProperty constructor", ZEV_MINOR);
}

ZEVJavaProperty::ZEVJavaProperty(const char* record) {
    ZEV_ENTRY("ZEVJavaProperty constructor from record", ZEV_MINOR);
    RWCString text(record ? record : "");
    RWCTokenizer next(text);
    key_ = next(pDelimeter);
    if (key_.isNull())
        return;
    if (key_.length() < text.length()) {
        value_ = RWCString(text.data() + key_.length() + 1, text.length() - key_.length() - 1);
        value_ = value_.strip(RWCString::trailing, ' ');
    }
}

ZEVJavaProperty& ZEVJavaProperty::operator=(const ZEVJavaProperty& other) {
    ZEV_ENTRY("ZEVJavaProperty assignment operator", ZEV_MINOR);
    if (this != &other) {
        key_ = other.key_;
        value_ = other.value_;
    }
    return *this;
}

bool ZEVJavaProperty::isEqual(const RWCollectable* other) const {
    ZEV_ENTRY("ZEVJavaProperty::isEqual", ZEV_MINOR);
    if (!other)
        ZEV_RETURN(false);
    ZEV_RETURN(key_ == static_cast<const ZEVJavaProperty*>(other)->key_);
}

RWCString ZEVJavaProperty::createPropertyRecord() const {
    ZEV_ENTRY("ZEVJavaProperty::createPropertyRecord", ZEV_MINOR);
    RWCString record(key_);
    record += pDelimeter;
    record += value_;
    return record;
}

int ZEVJavaProperty::isCredentialKey(const char* key) {
    if (!key)
        return 0;
    static const char Word[] = "password";
    const std::size_t wordLength = sizeof(Word) - 1;
    std::size_t length = std::strlen(key);
    for (std::size_t i = 0; i + wordLength <= length; ++i) {
        std::size_t j = 0;
        while (j < wordLength &&
               std::tolower(static_cast<unsigned char>(key[i + j])) == Word[j])
            ++j;
        if (j == wordLength)
            return 1;
    }
    return 0;
}

const char* ZEVJavaProperty::traceableValue() const {
    return isCredential() ? Masked : value_.data();
}

RWCString ZEVJavaProperty::traceableRecord(const RWCString& record) {
    // The key as the record constructor takes it: leading "=" passed over, up to the next "=".
    const char* text = record.data();
    std::size_t length = record.length();
    std::size_t start = 0;
    while (start < length && text[start] == '=')
        ++start;
    std::size_t equals = start;
    while (equals < length && text[equals] != '=')
        ++equals;
    if (equals >= length)
        return record;
    RWCString key(text, equals);
    if (!isCredentialKey(key.data() + start))
        return record;
    RWCString shown(key);
    shown += "=";
    shown += Masked;
    if (record.length() > 0 && record[record.length() - 1] == '\n')
        shown += "\n";
    return shown;
}
