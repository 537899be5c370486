// Code pages: the byte encodings page scripts are saved in (GBK on Simplified-Chinese
// servers, Big5 on Traditional ones, UTF-8 on new sites, ...). Every string between a page
// and the component goes through its object's page; the component speaks UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pictora::php {

inline constexpr uint32_t kUtf8Page = 65001;

// Whether `page` (a concrete page, not CP_ACP and its kin) is one we convert.
bool IsKnownCodePage(int64_t page);

// The page's bytes as UTF-8, or nullopt when they are not valid in it. In UTF-8 itself
// invalid bytes become U+FFFD instead, one per byte, as Windows converts them.
std::optional<std::string> PageToUtf8(std::string_view text, uint32_t page);
// UTF-8 as the page's bytes; characters the page cannot show become "?" (and invalid
// UTF-8 bytes U+FFFD first).
std::string Utf8ToPage(std::string_view utf8, uint32_t page);

}  // namespace pictora::php
