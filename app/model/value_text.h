// The bounded text writer that the value texts share (value_text.cpp, fx_text.cpp). Every text
// goes into the one static value_text_buf; the text functions themselves are declared in
// value.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/model/value.h"

extern char value_text_buf[VALUE_TEXT_SIZE];

// A writer into a buffer; cuts only between whole UTF-8 characters.
struct value_text_writer_t {
    char *pos;
    char *end;  // last byte, kept for the NUL
};

// A writer that fills buf (size bytes with the NUL) from its start.
value_text_writer_t value_text_begin(char *buf, size_t size);
// Appends s, cut to what is left.
void value_text_put(value_text_writer_t &w, std::string_view s);
void value_text_put_int(value_text_writer_t &w, int64_t v);
// As "%.*f" in the C locale.
void value_text_put_fixed(value_text_writer_t &w, double v, int32_t decimals);
// As "%.*g" in the C locale.
void value_text_put_general(value_text_writer_t &w, double v, int32_t precision);
