/*
 * Holds one key/value property: it parses the property from a record, writes it back as key=value,
 * and keeps credential values out of the trace. The record constructor splits the text at
 * pDelimeter with a tokenizer and takes the rest of the line as the value. createPropertyRecord
 * joins the two again. isCredentialKey does a case-insensitive search for "password" and serves
 * isCredential, traceableValue and traceableRecord. traceableText searches free text for the same
 * word and masks the value that follows it.
 */
#include "agent/runtime/ZEVJavaProperty.h"

#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCTokenizer.h"

#include <cctype>
#include <cstring>
#include <string>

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
    // An empty record, or one made only of "=", gives a null key and leaves the value empty.
    if (key_.isNull())
        return;
    if (key_.length() < text.length()) {
        // For "name=value  " the key has 4 of the 12 characters, so the value starts at offset 5
        // as "value  ". The strip then removes only the trailing blanks.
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
    // The cast assumes the other is a ZEVJavaProperty. Only keys are compared, which lets findProp
    // search with an empty-valued probe.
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
    // The bound i + wordLength <= length keeps the compare inside the key. For "dbPassWord" the
    // match is found at i = 2, and a key shorter than the word gives 0.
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
    // For a credential the shared Masked text is returned, never the value.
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
    // A record with no "=" after its key is returned unchanged.
    if (equals >= length)
        return record;
    // The key keeps any leading "=" characters, but the credential test starts past them. For
    // "db.password=secret\n" the result is "db.password=********\n".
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

// Every occurrence of the word is tried in turn. For "-Dpassword=abc -x" the key ends at 10 and
// "abc" spans 11 to 14. That span is replaced by Masked, giving "-Dpassword=******** -x".
RWCString ZEVJavaProperty::traceableText(const char* text) {
    std::string shown(text ? text : "");
    static const char word[] = "password";
    const std::size_t wordLength = sizeof word - 1;
    auto isKeyChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'; };
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t at = 0;
    while (at + wordLength <= shown.size()) {
        std::size_t i = at;
        std::size_t j = 0;
        while (j < wordLength && std::tolower(static_cast<unsigned char>(shown[i + j])) == word[j])
            ++j;
        if (j < wordLength) {
            ++at;
            continue;
        }
        // Letters, digits, ".", "_" and "-" after the word still belong to the key, so
        // "passwordFile=x" masks x.
        std::size_t end = i + wordLength;
        while (end < shown.size() && isKeyChar(shown[end]))
            ++end;
        std::size_t value = end;
        // After ":" or a blank, further blanks are skipped before the value starts. Any other
        // character means no value follows, and the scan moves on past the key.
        if (value < shown.size() && shown[value] == '=') {
            // "key= next": an empty value.
            ++value;
        } else if (value < shown.size() && (shown[value] == ':' || isBlank(shown[value]))) {
            ++value;
            while (value < shown.size() && isBlank(shown[value]))
                ++value;
        } else {
            at = end;
            continue;
        }
        std::size_t stop = value;
        // A quoted value runs through its closing quote, or to the end of the text when no quote
        // closes it.
        if (stop < shown.size() && (shown[stop] == '"' || shown[stop] == '\'')) {
            std::size_t close = shown.find(shown[stop], stop + 1);
            stop = close == std::string::npos ? shown.size() : close + 1;
        } else if (stop < shown.size() && shown[stop] == '{') {
            // Braces nest, so "{a{b}c}" is masked whole, and an unbalanced brace runs to the end.
            int depth = 0;
            while (stop < shown.size()) {
                if (shown[stop] == '{')
                    ++depth;
                else if (shown[stop] == '}' && --depth == 0) {
                    ++stop;
                    break;
                }
                ++stop;
            }
        } else {
            // An unquoted value stops at white space or at "}", ";" or ",", so the separator after
            // it survives.
            while (stop < shown.size() && !std::isspace(static_cast<unsigned char>(shown[stop])) && shown[stop] != '}' &&
                   shown[stop] != ';' && shown[stop] != ',')
                ++stop;
        }
        if (stop > value) {
            shown.replace(value, stop - value, Masked);
            // The replacement changed the string's length, so stop is set to the end of Masked.
            stop = value + std::strlen(Masked);
        }
        // The scan resumes after the masked value, or after the key when nothing was masked, so it
        // always moves forward.
        at = stop > end ? stop : end;
    }
    return RWCString(shown);
}
