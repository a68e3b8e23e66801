# The run counts of a subtotal report, the way a user would get them with
# GNU awk instead of rondax: reads a data file of fixed-length records that
# each end with a CR byte, in file order, counts the runs of equal values
# (letter case ignored) of the report fields, innermost field first, and
# prints one line per closed run in rondax's wording, then the total.
#
#   LC_ALL=C gawk -v digits=5 -v fields="REGION 0 10 STATE 10 2 CITY 10 16" \
#       -f run_counts.awk SALES.DTA
#
# fields: label, 0-based start and length of each report field.

BEGIN {
  RS = "\r"
  n = split(fields, words, " ")
  levels = n / 3
  for (i = 0; i < levels; i++) {
    label[i] = words[3 * i + 1]
    start[i] = words[3 * i + 2] + 1
    size[i] = words[3 * i + 3]
  }
  one = "%" digits "d record  has  "
  many = "%" digits "d records have "
}

function emit(level,   line, j) {
  line = sprintf(count[level] == 1 ? one : many, count[level])
  for (j = level; j >= 0; j--) {
    line = line label[j] "=" last[j]
    if (j > 0) line = line " & "
  }
  print line
}

{
  changed = 0
  for (i = 0; i < levels; i++) {
    value[i] = substr($0, start[i], size[i])
    folded[i] = tolower(value[i])
    if (folded[i] != last_folded[i]) changed = 1
    level_changed[i] = changed
  }
  for (i = levels - 1; i >= 0; i--) {
    if (level_changed[i] && count[i] > 0) {
      emit(i)
      count[i] = 0
    }
    last[i] = value[i]
    last_folded[i] = folded[i]
    count[i]++
  }
  total++
}

END {
  for (i = levels - 1; i >= 0; i--)
    if (count[i] > 0) emit(i)
  printf "There are a total of %d matching records in the database\n", total
}
