// Result codes of the crypto core. Every export returns one of these.
#pragma once

enum cr_result_code : int {
  CR_OK = 0,
  CR_ERR_NO_MEMORY = 1,
  CR_ERR_SIGNATURE = 2,
  CR_ERR_LENGTH = 3,
  CR_ERR_USER_NUMBER = 4,
  CR_ERR_CIPHER = 5,
  CR_ERR_MASTER_KEY = 6,
  CR_ERR_NOT_AVAILABLE = 8,
  CR_ERR_KEY_PASSWORD = 9,
  CR_ERR_BUSY = 10,
  CR_ERR_NO_SIGNATURE = 11,
  CR_ERR_OPEN_FILE = 12,
  CR_ERR_OPEN_BASE = 14,
  CR_ERR_KEY_PROTECTION = 18,
  CR_ERR_KEY_NOT_IN_BASE = 19,
  CR_ERR_SELF_TEST = 20,
  CR_ERR_READ_GK = 21,
  CR_ERR_READ_UZ = 22,
  CR_ERR_GK_CHECK = 23,
  CR_ERR_PASSWORD = 24,
  CR_ERR_NO_RANDOM = 25,
  CR_ERR_CRC = 26,
  CR_ERR_RANDOM_LIB = 27,
  CR_ERR_CANCELLED = 28,
  CR_ERR_NO_TM_DRIVER = 29,
  CR_ERR_NO_TM = 30,
  CR_ERR_READ_TM = 31,
  CR_ERR_PARAM = 32,
  CR_ERR_HANDLE = 33,
  CR_ERR_OBJECT = 34,
  CR_ERR_WRITE_TM = 35,
  CR_ERR_NETKEY_FILE = 37,
  CR_ERR_NOT_INIT = 39,
  CR_ERR_LOAD_KEY = 40,
  CR_ERR_NETKEY = 42,
  CR_ERR_NOT_ENCRYPTED = 43,
  CR_ERR_DECRYPT = 44,
  CR_ERR_FILE_KEY = 45,
  CR_ERR_READ_FILE = 46,
  CR_ERR_WRITE_FILE = 47,
  CR_ERR_COMPRESS = 48,
  CR_ERR_BUFFER = 49,
  CR_OPEN_OBJECTS = 1000,  // + number of objects released with the context
  CR_ERR_GEN_GK = 10001,
  CR_ERR_NO_CARRIER = 11110,
  CR_ERR_NO_RNG = 11111,
  CR_ERR_NO_GKUZ = 11112,
};

// Self-test codes stay inside the library; cr_init reports them as 20.
enum cr_selftest_code : int {
  CR_SELFTEST_EC = 1001,      // 1001..1012
  CR_SELFTEST_CIPHER = 2000,  // 2000..2008
  CR_SELFTEST_HASH = 3001,    // 3001..3002
};
