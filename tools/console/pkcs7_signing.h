// CMS signatures of the /s mode: a detached ".p7s" file made by the CMS
// library with the tool's key over the user's certificate, or one more
// signer added to the ".p7s" already there.
#pragma once

#include <string>
#include <vector>

namespace console {

class Tool;

// The CMS library's result, or 32 when `p7s` is `file` itself. An empty
// ".p7s" holds no signature to add to; the one there is replaced whole or
// not at all.
int sign_pkcs7_file(Tool& tool, const std::string& file, const std::string& p7s,
                    const std::vector<unsigned char>& certificate);

}  // namespace console
