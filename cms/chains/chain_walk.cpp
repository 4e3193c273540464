/*
 * Climbs from a certificate or a CRL through the issuers found in a pool until a self-signed root
 * or an error, logging each step. walk_chain builds the pool, sorts it and runs walk, which leaves
 * copies of the certificates it met, with their codes, in the chain. The certificate check then
 * goes over that chain again with the CRLs, and the CRL check starts one walk per CRL. Sorting has
 * to come before walking, because the issuer search takes the first candidate that fits.
 */
#include "cms/chains/chain_walk.h"

#include <string>
#include <utility>
#include <vector>

#include "cms/chains/chain_result.h"
#include "cms/cms_result.h"
#include "cms/chains/crl_check.h"
#include "cms/chains/issuer_check.h"
#include "cms/binding/library_time.h"
#include "cms/chains/trusted_key_check.h"
#include "cms/chains/walk_log.h"
#include "core/result_codes.h"

namespace cms {
namespace {

// Counts issuer searches, not chain nodes: the results of 30 searches are used, and the 31st
// search ends the walk with 326 whatever it found.
constexpr int kMaxSteps = 30;
constexpr int kKeyIdLength = 100;

// The pool a walk searches: both lists copied into one of its own, or the
// one list given.
class Pool {
 public:
  // With both lists given, the later sort rewrites only the pool's own nodes. With one list, the
  // pool borrows it, so the caller's nodes are reordered in place, and own_ stays null so that the
  // destructor does not release them.
  Pool(CrlChainNode* extra, CrlChainNode* trusted) {
    if (extra != nullptr && trusted != nullptr) {
      merge_certificate_lists(&own_, extra);
      merge_certificate_lists(&own_, trusted);
      list_ = own_;
    } else {
      list_ = extra != nullptr ? extra : trusted;
    }
  }
  ~Pool() { free_chain(own_, kCertificateNode); }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  CrlChainNode* list() const { return list_; }

 private:
  CrlChainNode* own_ = nullptr;
  CrlChainNode* list_ = nullptr;
};

// A copy of the certificate appended to the chain with its file and status.
CrlChainNode* add_to_chain(CrlChainNode** chain, Certificate* certificate, const char* file, int status) {
  CrlChainNode* node = copy_certificate_to_list(chain, certificate);
  if (node == nullptr) return nullptr;
  set_node_file_name(node, file);
  node->status = status;
  return node;
}

// Called only for a root that has a file name. Without a base, coming from a trusted file is
// enough and the root passes with 0.
int check_root_by_base(const WalkStart& start, Certificate* root, WalkLog& log) {
  if (start.base == nullptr || start.base_length == 0) {
    log.write("Подлинность установлена без проверки сертификата по БОК\n");
    return CMS_OK;
  }
  // One byte longer than the length passed on and zeroed beforehand, so an identifier that fills
  // all 100 bytes still ends in a zero.
  char key_id[kKeyIdLength + 1] = {};
  int key_id_length = kKeyIdLength;
  const int result = check_by_trusted_keys(start.time, root, start.base, start.base_length, key_id, &key_id_length);
  const std::string id = key_id_1251(key_id);
  if (result == CMS_OK)
    log.write("Подлинность сертификата проверена по БОК, доверенный ключ: %s\n", id.c_str());
  else if (result == CMS_ERR_EXPIRED)
    log.write("Ошибка проверки сертификата по БОК, доверенный ключ %s, время действия сертификата истекло\n",
              id.c_str());
  else if (id.empty())
    log.write("Ошибка %d проверки сертификата по базе БОК\n", result);
  else
    log.write("Ошибка %d проверки сертификата по БОК, доверенный ключ %s\n", result, id.c_str());
  return result;
}

// CRL mode lasts until the first issuer is found; from there on it is a certificate walk. For a
// CRL signed by A, with A issued by the trusted root R, the first search finds A, the second
// appends A and finds R, and R is then appended and checked by the base. The chain is A, R; the
// CRL itself has no node in it.
int walk(const WalkStart& start, const LibraryTime* now, CrlChainNode* pool, CrlChainNode** chain, WalkLog& log) {
  bool crl_mode = start.certificate == nullptr;
  Certificate* current = start.certificate;
  const char* current_file = nullptr;
  for (int steps = 0;;) {
    IssuerFound issuer;
    int result;
    if (crl_mode) {
      result = find_crl_issuer(start.time, start.crl, pool, issuer);
    } else {
      // Appended before the search, so the certificate is in the chain even when no issuer turns
      // up; -1 stands only until the search's code replaces it.
      CrlChainNode* node = add_to_chain(chain, current, current_file, -1);
      result = find_certificate_issuer(start.time, current, pool, issuer);
      if (node != nullptr) node->status = result;
    }
    // Two certificates that issued each other would keep the loop going for ever without this
    // limit.
    if (++steps > kMaxSteps) {
      log.write("Ошибка цикла. Достигнута максимальная длина цепочки = %d\n", kMaxSteps);
      return CMS_ERR_NO_ISSUER;
    }
    if (crl_mode && result == CMS_ERR_CRL_TIME) {
      log.write("Время действия стоп-листа истекло\n");
      add_to_chain(chain, issuer.certificate, issuer.file, result);
      return result;
    }
    // The search hands back the candidate along with these codes, so it can be logged and closes
    // the chain with the code as its status. Other failures, such as 326, return below without
    // another node.
    if (result == CMS_ERR_EXPIRED || result == CR_ERR_SIGNATURE) {
      log.certificate_line(result == CMS_ERR_EXPIRED ? "Время действия истекло" : "Подпись неверна, проверочный сертификат",
                           issuer.certificate, issuer.file);
      add_to_chain(chain, issuer.certificate, issuer.file, result);
      return result;
    }
    if (result != CMS_OK) return result;
    // The current time decides here, while the issuer searches use start.time. A self-signed
    // certificate outside its validity now is not taken for a root, and the walk goes on to look
    // for its issuer.
    if (check_self_signed(now, issuer.certificate) != CMS_OK) {
      log.certificate_line("Сертификат", issuer.certificate, issuer.file);
      crl_mode = false;
      current = issuer.certificate;
      current_file = issuer.file;
      continue;
    }
    // The file name is the mark of a trusted certificate. A self-signed one without it came with
    // the signature and cannot vouch for itself, even though every signature up to it fits.
    if (issuer.file == nullptr) {
      log.certificate_line("Прикрепленный самоподписанный сертификат - ОШИБКА", issuer.certificate, nullptr);
      add_to_chain(chain, issuer.certificate, nullptr, CMS_ERR_ATTACHED_ROOT);
      return CMS_ERR_ATTACHED_ROOT;
    }
    CrlChainNode* root = add_to_chain(chain, issuer.certificate, issuer.file, -1);
    log.certificate_line("Самоподписанный сертификат", issuer.certificate, issuer.file);
    result = check_root_by_base(start, issuer.certificate, log);
    if (root != nullptr) root->status = result;
    return result;
  }
}

}  // namespace

// Ranks are 2 for trusted self-signed, 1 for other self-signed and 0 for the rest, so ranks 0, 1,
// 2, 0 become 2, 1, 0, 0. Links, statuses and nodes of other kinds stay where they are; only
// certificate and file name move, and always together.
int sort_trusted_first(CrlChainNode* list) {
  const OwnedTime now = current_time();
  if (!now) return CMS_ERR_NO_MEMORY;
  struct Entry {
    void* object;
    char* file_name;
    int rank;
  };
  std::vector<Entry> entries;
  std::vector<CrlChainNode*> nodes;
  bool any_self_signed = false;
  bool ordered = true;
  for (CrlChainNode* node = list; node != nullptr; node = node->next) {
    if (!is_certificate_node(node)) continue;
    int rank = 0;
    if (check_self_signed(now.get(), static_cast<Certificate*>(node->object)) == CMS_OK)
      rank = node->file_name != nullptr ? 2 : 1;
    any_self_signed = any_self_signed || rank != 0;
    // The list is in order as long as no rank is higher than the one before it.
    if (!entries.empty() && rank > entries.back().rank) ordered = false;
    entries.push_back(Entry{node->object, node->file_name, rank});
    nodes.push_back(node);
  }
  if (!any_self_signed) return CMS_ERR_NO_ISSUER;
  if (ordered) return CMS_OK;
  std::size_t at = 0;
  // Reads from the saved entries, not from the nodes, because the nodes are overwritten along the
  // way.
  for (int rank = 2; rank >= 0; --rank) {
    for (const Entry& e : entries) {
      if (e.rank != rank) continue;
      nodes[at]->object = e.object;
      nodes[at]->file_name = e.file_name;
      ++at;
    }
  }
  return CMS_OK;
}

int walk_chain(const WalkStart& start, CrlChainNode** chain) {
  CrlChainNode* own_chain = nullptr;
  const bool certificate_mode = start.certificate != nullptr;
  WalkLog log(start.log_path);
  if (certificate_mode)
    log.certificate_line("*** Начало цепочки ***\nПроверяемый сертификат", start.certificate, nullptr);
  else
    log.crl_line("*** Начало цепочки ***\nПроверяемый стоп-лист", start.crl, nullptr);
  const OwnedTime now = current_time();
  // Stays the answer when the time is null, when there is neither certificate nor CRL, or when
  // both lists are empty.
  int result = CMS_ERR_PARAM;
  if (!now) {
    result = CMS_ERR_NO_MEMORY;
  } else if (start.time != nullptr && (start.certificate != nullptr || start.crl != nullptr)) {
    Pool pool(start.extra, start.trusted);
    if (pool.list() != nullptr) {
      // Puts a trusted root ahead of an attached copy of the same certificate; if the copy were
      // found first, the walk would end with 328. The code is ignored, as an unsorted pool can
      // still be searched.
      sort_trusted_first(pool.list());
      result = walk(start, now.get(), pool.list(), &own_chain, log);
    }
  }
  if (certificate_mode) {
    if (result == CMS_OK)
      log.write("Результат: сертификат проверен успешно\n*** Конец цепочки ***\n\n");
    else
      log.write("ОШИБКА номер %d проверки сертификата\n*** Конец цепочки ***\n\n", result);
  } else {
    if (result == CMS_OK)
      log.write("Результат: стоп-лист проверен успешно\n*** Конец цепочки ***\n\n");
    else
      log.write("ОШИБКА номер %d проверки стоп-листа\n*** Конец цепочки ***\n\n", result);
  }
  // The chain is handed over on failure too, so the caller can see where it broke, and has to free
  // it.
  if (chain != nullptr)
    *chain = own_chain;
  else
    free_chain(own_chain, kCertificateNode);
  return result;
}

int check_certificate_by_chains(const WalkStart& start, const LibraryTime* signing_time, const CrlChainNode* crls,
                                CrlChainNode** chain) {
  CrlChainNode* own_chain = nullptr;
  int result = walk_chain(start, &own_chain);
  // The signing time is looked at only inside this block: without CRLs, the walk's result is
  // final.
  if (result == CMS_OK && crls != nullptr) {
    for (CrlChainNode* node = own_chain; node != nullptr; node = node->next) {
      auto* certificate = static_cast<Certificate*>(node->object);
      if (signing_time != nullptr) {
        result = check_certificate_time(signing_time, certificate);
        if (result == CMS_ERR_EXPIRED) result = CR_ERR_SIGNATURE;
      }
      if (result == CMS_OK)
        result = check_certificate_by_crl_list(start.time, signing_time, certificate, crls, start.log_path);
      // The first failing certificate gets the code in its node; the nodes after it keep the
      // status from the walk.
      if (result != CMS_OK) {
        node->status = result;
        break;
      }
    }
  }
  if (chain != nullptr)
    *chain = own_chain;
  else
    free_chain(own_chain, kCertificateNode);
  return result;
}

int check_crls_by_chains(const WalkStart& start, const CrlChainNode* crls) {
  if (crls == nullptr) return CMS_ERR_PARAM;
  for (const CrlChainNode* node = crls; node != nullptr; node = node->next) {
    if (!is_crl_node(node) || node->object == nullptr) continue;
    if (node->file_name != nullptr) {
      WalkLog log(start.log_path);
      log.write("Проверяем целостность стоп-листа из файла: %s\n", node->file_name);
    }
    // The certificate must be cleared, since walk_chain prefers it to the CRL whenever it is set.
    WalkStart one = start;
    one.certificate = nullptr;
    one.crl = static_cast<X509Crl*>(node->object);
    const int result = walk_chain(one, nullptr);
    if (result != CMS_OK) return result;
  }
  return CMS_OK;
}

}  // namespace cms
