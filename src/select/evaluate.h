#pragma once

// The two selection tests: on the two key characters per field of an index
// entry (so that records that cannot match are never read), then on the data
// record. Both give true for an empty list.

#include <cstdint>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "select/criteria.h"

// `keys`: the key part of the entry, 2 x field count bytes.
bool index_entry_matches(std::string_view keys, const SelectionList& list,
                         bool case_sensitive, int64_t entry_position);

// `record`: the data record, record_length bytes.
bool record_matches(const std::vector<FieldDef>& fields, std::string_view record,
                    const SelectionList& list, bool case_sensitive,
                    int64_t entry_position);
