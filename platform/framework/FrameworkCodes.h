#pragma once
// Status codes that the framework itself answers with. Tables see them only as "nonzero".
const unsigned long VUAXO_RC_OK = 0;
const unsigned long VUAXO_RC_DUPLICATE_TABLE = 0x21070001;  // table registered already
const unsigned long VUAXO_RC_REGISTRATION_REFUSED = 0x21070002;
const unsigned long VUAXO_RC_NO_MANAGER = 0x21070003;
const unsigned long VUAXO_RC_NO_SUCH_COLUMN = 0x21070004;
const unsigned long VUAXO_RC_BAD_ROW = 0x21070005;          // no row, or no row size set
const unsigned long VUAXO_RC_INSERT_REFUSED = 0x21070006;
const unsigned long VUAXO_RC_NO_STORAGE = 0x21070007;
const unsigned long VUAXO_RC_DISPATCH_FAILED = 0x21070008;
const unsigned long VUAXO_RC_BAD_HANDLE = 0x21070009;
const unsigned long VUAXO_RC_SUBNODE_REFUSED = 0x2107000A;
const unsigned long VUAXO_RC_NO_PENDING_SUBNODE = 0x2107000B;
const unsigned long VUAXO_RC_BAD_ARGUMENT = 0x2107000C;
