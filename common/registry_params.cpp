/*
 * Turns a parameter's old name into either of its two registry names by scanning a fixed table,
 * and names the registry view in which both keys are opened. The scan has no counter and stops at
 * the closing null row, so that row must stay last. The result points into static storage or at an
 * empty literal, so callers neither free it nor meet a null. Reading and writing both go through
 * this lookup and take an empty result as the sign of an unknown name.
 */
#include "common/registry_params.h"

#include <cstring>

namespace common {

// A new row needs ree_param_count raised with it, or the list no longer fits the array. A count
// larger than the list still compiles: the spare rows are filled with nulls, and the scan ends at
// the first of them.
const ReeParamRow ReeParamTable[ree_param_count + 1] = {
    {"flag_prnd", "flagPrnd"},
    {"all_sign", "flagCheckAllSigns"},
    {"ask_number", "flagAskAbonentEncryptNumber"},
    {"check_admin_use_tm", "intControlValueDevice"},
    {"check_admin", "flagCheckAdminPKBaseByControlValue"},
    {"check_signdat", "flagCheckSignPKBasesByAdminPKBase"},
    {"cr_number", "intDefaultAbonentCryptoNumber"},
    {"cry_dir_ext", "pathDirectoryForEncryptedFiles"},
    {"cry_ext", "flagChangeExtensionAfterEncrypt"},
    {"cry_use_dir", "flagMoveToEncryptDirectoryAfterEncrypt"},
    {"decry_dir_ext", "pathDirectoryForDecryptedFiles"},
    {"decry_ext", "flagChangeExtensionAfterDecrypt"},
    {"decry_use_dir", "flagMoveToDecryptDirectoryAfterDecrypt"},
    {"dev_sys", "fileSignSKey"},
    {"dll_path", "pathSetupDll"},
    {"extsgn_check", "flagCheckInSeparateFile"},
    {"extsgn", "flagSignInSeparateFile"},
    {"gk_db3", "fileName_gk.db3"},
    {"last_dir", "pathLastDirectoryForPKey"},
    {"log_file", "fileLog"},
    {"log_use", "flagUseLog"},
    {"mask", "fileMaskSKey"},
    {"mysign_dat", "flagUseMySignDat"},
    {"numof_sign", "intNumofSignsToCheck"},
    {"operator", "strOperatorName"},
    {"publman", "fileAdminPKBase"},
    {"sertif_def", "fileCertBaseForSignWithCertificate"},
    {"shab_cert", "fileCertificateShablon"},
    {"shablon", "filePKeyShablon"},
    {"skey", "fileCryptSKey"},
    {"sys_key2", "fileSignPKBase2"},
    {"sys_key3", "fileSignPKBase3"},
    {"sys_key4", "fileSignPKBase4"},
    {"sys_key5", "fileSignPKBase5"},
    {"sys_key6", "fileSignPKBase6"},
    {"sys_key7", "fileSignPKBase7"},
    {"sys_key8", "fileSignPKBase8"},
    {"sys_key9", "fileSignPKBase9"},
    {"sys_key10", "fileSignPKBase10"},
    {"sys_key11", "fileSignPKBase11"},
    {"sys_key12", "fileSignPKBase12"},
    {"sys_key13", "fileSignPKBase13"},
    {"sys_key14", "fileSignPKBase14"},
    {"sys_key", "fileSignPKBase"},
    {"tm_gkuz", "intGkuzDevice"},
    {"tm_use", "intSignSKeyDevice"},
    {"use_mask", "flagUseMaskSKey"},
    {"use_sertif_check", "flagCheckWithPKCS7"},
    {"use_sertif", "flagSignWithCertificate"},
    {"uz_db3", "fileName_uz.db3"},
    {"m_FAMILY", "str_FAMILY"},
    {"m_NAME", "str_NAME"},
    {"m_OTCH", "str_OTCH"},
    {"m_DOLZH", "str_DOLZH"},
    {"m_ORGAN", "str_ORGAN"},
    {"m_KOD_ORGAN", "str_KOD_ORGAN"},
    {"m_ADDR_CA", "str_ADDR_CA"},
    {"m_SVEDEN", "str_SVEDEN"},
    {"use_stop_list", "flagUseStopList"},
    {"stop_list", "fileStopList"},
    {"sertif_crl", "fileCertBaseForCRL"},
    {"key_type", "intWizardKeyType"},
    {"secr_dir", "pathWizardSecretKey"},
    {"choose_tm", "intWizardSecretKeyTM"},
    {"gen_sertif", "flagWizardGenerateCertificate"},
    {"mk_use_gk", "flagWizardMkUseGk"},
    {"wizard_mask", "pathWizardMaskKey"},
    {"use_wizard", "flagUseWizardForFerrow"},
    {"cert_add", "intCertificateAdd"},
    {"num_cert_add", "intNumOfCertificateAdd"},
    {"path_user_cert", "pathUserCertificate"},
    {"add_data_to_cms", "flagAddDataToCms"},
    {nullptr, nullptr},
};

// A null old_name skips the scan and ends in the same box as an unknown name, with an empty text.
// Any column but 0 counts as the new name.
const char* ReeParamName(const char* old_name, int column) {
  if (old_name != nullptr) {
    for (const ReeParamRow* row = ReeParamTable; row->old_name != nullptr; ++row) {
      // Whole names are compared, so the row "sys_key2" does not catch "sys_key", which stands
      // further down and gives "fileSignPKBase" for column 1.
      if (std::strcmp(row->old_name, old_name) != 0) continue;
      if (column == 0 || row->new_name == nullptr) return row->old_name;
      return row->new_name;
    }
  }
  platform::MessageBoxCall box;
  box.text = old_name != nullptr ? old_name : "";
  box.caption = "Param not found";
  platform::message_box(box);
  return "";
}

// Reading and writing must agree on this value. On 64-bit Windows HKEY_LOCAL_MACHINE\SOFTWARE has
// separate 32-bit and 64-bit branches, and a 64-bit program that opened its default view would
// miss what a 32-bit installer wrote.
platform::RegistryView ree_view() {
#ifdef _WIN32
  return platform::RegistryView::registry32;
#else
  return platform::RegistryView::native;
#endif
}

}  // namespace common
