/*
 * Picks the newest CRL of each issuer from a list. The nodes are first read into candidates, then
 * grouped by issuer and marked through their status, and the marked ones are linked into a new
 * list that shares the CRLs and file names. The input list therefore has to outlive the selection.
 */
#include "cms/chains/freshest_crls.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/cms_result.h"
#include "cms/binding/library_time.h"
#include "cms/chains/walk_log.h"

namespace cms {
namespace {

constexpr uint32_t kCrlDescriptionLength = 500;

// Owns only its time; the node belongs to the input list, and the issuer is not released here.
struct Candidate {
  CrlChainNode* node;
  X509Name* issuer;
  OwnedTime this_update;
};

// Each CRL node's issuer and thisUpdate, in list order.
int read_candidates(CrlChainNode* crls, std::vector<Candidate>& out) {
  for (CrlChainNode* node = crls; node != nullptr; node = node->next) {
    if (!is_crl_node(node)) continue;
    Candidate c{node, nullptr, new_time()};
    if (!c.this_update) return CMS_ERR_NO_MEMORY;
    auto* crl = static_cast<X509Crl*>(node->object);
    int result = CMS_ASN1(GetX509CrlIssuer)(crl, &c.issuer);
    if (result == CMS_OK) result = CMS_ASN1(GetX509CrlThisUpdate)(crl, c.this_update.get());
    if (result != CMS_OK) return result;
    out.push_back(std::move(c));
  }
  return CMS_OK;
}

// A status of -1 means not yet grouped. Each ungrouped candidate opens a group and draws in the
// later ones of the same issuer. For A dated 1 May, B dated 3 May and A dated 5 May, the statuses
// end as 0, 1, 1.
void mark_freshest(std::vector<Candidate>& candidates) {
  for (Candidate& c : candidates) c.node->status = -1;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].node->status != -1) continue;
    candidates[i].node->status = 0;
    std::size_t best = i;
    for (std::size_t j = i + 1; j < candidates.size(); ++j) {
      if (candidates[j].node->status != -1) continue;
      if (CMS_ASN1(CompareX509Names)(candidates[i].issuer, candidates[j].issuer) == CMS_ERR_DIFFERENT) continue;
      candidates[j].node->status = 0;
      // With >= rather than >, the later node wins when the dates are equal.
      if (CMS_ASN1(CompareTime)(candidates[j].this_update.get(), candidates[best].this_update.get()) >= 0) best = j;
    }
    candidates[best].node->status = 1;
  }
}

}  // namespace

CrlSelection::~CrlSelection() { release(); }

void CrlSelection::release() {
  if (own_) {
    // Frees the nodes alone, as their CRLs and file names belong to the input list.
    while (list_ != nullptr) {
      CrlChainNode* next = list_->next;
      std::free(list_);
      list_ = next;
    }
  }
  list_ = nullptr;
  own_ = false;
}

int select_freshest_crls(const LibraryTime* time, const LibraryTime* reference_time, CrlChainNode* crls,
                         const char* log_path, CrlSelection& selection) {
  selection.release();
  WalkLog log(log_path);
  log.write("\n*** Начало поиска свежих стоп-листов\n");
  int result = CMS_OK;
  if (crls == nullptr) {
    result = CMS_ERR_PARAM;
  } else if (reference_time != nullptr && CMS_ASN1(CompareTime)(reference_time, time) == 0) {
    // The list is borrowed: own_ stays false, so release only forgets it, and the statuses are
    // left as they were.
    selection.list_ = crls;
  } else {
    std::vector<Candidate> candidates;
    result = read_candidates(crls, candidates);
    if (result == CMS_OK) {
      mark_freshest(candidates);
      // Set before the first node is linked, so that release also frees a partly built list if an
      // allocation fails.
      selection.own_ = true;
      CrlChainNode** tail = &selection.list_;
      for (const Candidate& c : candidates) {
        auto* crl = static_cast<X509Crl*>(c.node->object);
        char description[kCrlDescriptionLength] = {};
        uint32_t size = kCrlDescriptionLength;
        // A missing description only leaves the log line short; the CRL is still considered.
        if (CMS_ASN1(GetCrlCN)(crl, description, &size) != CMS_OK) description[0] = '\0';
        const char* file = c.node->file_name != nullptr ? c.node->file_name : "";
        if (c.node->status != 1) {
          log.write("Стоп-лист имеет более свежую версию - не использовать: %s\n", description);
          log.write("Имя файла: %s\n", file);
          continue;
        }
        log.write("Стоп-лист свежий и принят в работу: %s\n", description);
        log.write("Имя файла: %s\n", file);
        auto* node = static_cast<CrlChainNode*>(std::calloc(1, sizeof(CrlChainNode)));
        if (node == nullptr) {
          result = CMS_ERR_NO_MEMORY;
          break;
        }
        node->object = crl;
        node->status = -1;
        node->file_name = c.node->file_name;
        node->kind = kCrlNode;
        *tail = node;
        tail = &node->next;
      }
    }
  }
  if (result != CMS_OK) {
    selection.release();
    log.write("Код ошибки: %d\n", result);
  }
  log.write("*** Конец поиска свежих стоп-листов\n\n");
  return result;
}

}  // namespace cms
