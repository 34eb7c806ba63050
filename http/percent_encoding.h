#pragma once

#include <string>
#include <string_view>

// Percent-encoding (RFC 3986, section 2.1), the one form of it that every URL, form body and
// line of the programs writes: "%" and two upper-case hexadecimal digits per byte.
namespace http {

// Appends `byte` as "%XX".
void AppendPercentEncoded(std::string& out, unsigned char byte);

// Whether a byte can stand raw in a URL that goes out: everything but white space, controls
// and bytes past ASCII. "%" stands raw, so a target that is encoded already stays as written.
bool StandsRawInUrl(unsigned char byte);

// `bytes` with every byte that cannot stand raw in a URL, and every byte of `alsoEncoded`,
// percent-encoded.
std::string PercentEncode(std::string_view bytes, std::string_view alsoEncoded = {});

}  // namespace http
