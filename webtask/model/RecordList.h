#pragma once

#include "core/Any.h"
#include "core/Array.h"
#include "core/DateTime.h"
#include "core/Dictionary.h"

namespace webtask {

// The conversions the records of the web API share: a list of records from a
// JSON array and a time from whole seconds. Stateless.
class RecordList {
public:
    // False, out untouched, when value is not an array (or out is null);
    // otherwise out is emptied and gets Record::fromJson of every element
    // that is an object, in array order; other elements are skipped.
    template <typename Record>
    static bool fromJson(const qk::core::Any& value, qk::core::Array<Record>* out) {
        using qk::core::Any;
        using qk::core::Array;
        using qk::core::Dictionary;
        if (out == nullptr || !value.is<Array<Any>>()) {
            return false;
        }
        Array<Record> records;
        for (const Any& element : value.cast<Array<Any>>()) {
            if (element.is<Dictionary<Any>>()) {
                records.append(Record::fromJson(element.cast<Dictionary<Any>>()));
            }
        }
        out->swap(records);
        return true;
    }

    // Whole seconds since 1970-01-01 UTC, as a number or decimal text; 0
    // otherwise.
    static qk::core::DateTime timeOf(const qk::core::Any& value) {
        return qk::core::DateTime(qk::core::Any::toLong(value));
    }
};

} // namespace webtask
