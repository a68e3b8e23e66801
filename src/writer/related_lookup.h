#pragma once

// The related record under each page heading: the related record whose key
// field equals the heading's primary key, and its fields.

#include "reportdef/report.h"

class Output;

// Builds the lookup (the related index grouped by its two key characters).
// Called once before the scan when related fields were named.
void prepare_related_lookup(Report& report);
// 1 when a record was found (it is then in report.related.data_record).
int find_related_record(Report& report);
void print_related_fields(Report& report, Output& out);
