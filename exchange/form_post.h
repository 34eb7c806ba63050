#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/memory_bound.h"

// One field of a form as the page writes it: the name as text, the value already encoded.
struct CFormField {
  std::string m_name;
  std::string m_value;
};

// The fields of "name=value&name=value...": runs of "&" separate, and a piece without "=" or
// starting with "=" is skipped; a value keeps any further "=".
std::vector<CFormField> SplitFormFields(const std::string& fieldText);

// Form encoding of a name's windows-1251 bytes: a space becomes "+", A-Z, a-z and 0-9 stay,
// every other byte becomes "%" and two upper-case hexadecimal digits.
std::string EncodeFormName(const std::string& name);

// The request body: the fields in ascending order of their names compared byte by byte with
// A-Z taken as a-z (equal names keep their order), as encoded name "=" value, joined by "&".
std::string FormBody(std::vector<CFormField> fields);

// net_send_post: posts the fields of `fieldText` to `url` as application/x-www-form-urlencoded
// and returns the response body converted from UTF-8 to windows-1251 when the status is 200;
// the empty string for any other status and on any failure, a body of more than `bodyLimit`
// bytes included.
std::string NetSendPost(const std::string& url, const std::string& fieldText,
                        std::size_t bodyLimit = kMemoryBound);
