// The CMS library in the test's own process: started as its shared library
// would be (the ASN.1 library and the core from the test's folder), with
// APPDATA and TMP in a folder of the test's own, where temporary contexts
// keep "prnd.db3".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testing/test_folder.h"

namespace cms_test {

class CmsFixture : public ::testing::Test {
 protected:
  CmsFixture();
  ~CmsFixture() override;

  std::string path_of(const std::string& name) const;

  testing_support::TestFolder folder_;
  testing_support::EnvironmentScope environment_;
};

}  // namespace cms_test
