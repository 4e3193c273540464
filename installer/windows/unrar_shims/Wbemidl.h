// UnRAR names the header as the Windows SDK spells it; MinGW's is lower case.
#include <wbemidl.h>
