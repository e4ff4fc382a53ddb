#include "api/ReplyJson.h"

#include <optional>

#include "api/JsonRead.h"

namespace plenko {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool ReplyJson::Parse(const std::string& text) {
    if (!allocated_) {
        // The nesting limit holds from the first document on; capacity grows with the texts.
        if (parser_.allocate(text.size(), kMaxJsonDepth) != simdjson::SUCCESS) return false;
        allocated_ = true;
    }
    // simdjson reads up to SIMDJSON_PADDING bytes past the end; a text whose buffer does not
    // reach that far is copied into one that does. Cutting the text short keeps the padding.
    const bool padded = text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING;
    std::string_view view(text);
    if (view.starts_with(kByteOrderMark)) view.remove_prefix(kByteOrderMark.size());
    // nlohmann ends a document at a NUL byte outside a string (one inside a string is an error
    // either way), and some servers pad their replies with them.
    view = view.substr(0, view.find('\0'));
    simdjson::error_code error = parser_.parse(view.data(), view.size(), !padded).get(root_);
    // Rare texts get each mend at most once, in the order the parser meets their faults.
    std::string mended;
    bool decoded = undecodable_ == Undecodable::Refuse;  // no (further) mend of that kind
    bool widened = false;
    while (error != simdjson::SUCCESS) {
        std::optional<std::string> next;
        if ((error == simdjson::UTF8_ERROR || error == simdjson::STRING_ERROR) && !decoded) {
            // A byte that is no UTF-8 or a lone surrogate in one title.
            decoded = true;
            next = ReplaceUndecodable(view);
        } else if (error == simdjson::NUMBER_ERROR && !widened) {
            // A number beyond 64 bits or beyond a double, or one that breaks the grammar.
            widened = true;
            next = WidenNumbers(view);
        } else {
            break;
        }
        if (!next) break;
        mended = std::move(*next);
        view = mended;
        error = parser_.parse(mended).get(root_);
    }
    return error == simdjson::SUCCESS;
}

bool FindMember(element object, std::string_view name, element& member) {
    simdjson::dom::object members;
    if (object.get(members) != simdjson::SUCCESS) return false;
    bool found = false;
    for (const auto field : members) {
        if (field.key != name) continue;
        member = field.value;
        found = true;
    }
    return found;
}

std::string ReadString(element object, std::string_view name, std::string_view fallback) {
    element value;
    std::string_view text;
    if (FindMember(object, name, value) && value.get(text) == simdjson::SUCCESS)
        return std::string(text);
    return std::string(fallback);
}

int32_t ReadInt(element object, std::string_view name, int32_t fallback) {
    element value;
    if (!FindMember(object, name, value)) return fallback;
    switch (value.type()) {
        case element_type::INT64:
            return IntFromSigned<int32_t>(value.get_int64().value_unsafe());
        case element_type::UINT64:
            return IntFromUnsigned<int32_t>(value.get_uint64().value_unsafe());
        case element_type::DOUBLE:
            return IntFromDouble<int32_t>(value.get_double().value_unsafe(), fallback);
        default:
            return fallback;
    }
}

Json ToJson(element value) {
    switch (value.type()) {
        case element_type::OBJECT: {
            Json object = Json::object();
            // Assigning by name keeps the first place and the last value of a repeated name,
            // as nlohmann's own parser does.
            // Held here: a range over the temporary result would outlive it.
            const simdjson::dom::object members = value.get_object().value_unsafe();
            for (const auto field : members) object[std::string(field.key)] = ToJson(field.value);
            return object;
        }
        case element_type::ARRAY: {
            Json array = Json::array();
            const simdjson::dom::array items = value.get_array().value_unsafe();
            for (const element item : items) array.push_back(ToJson(item));
            return array;
        }
        case element_type::STRING:
            return Json(std::string(value.get_string().value_unsafe()));
        case element_type::INT64: {
            // nlohmann keeps an integer without a minus sign as unsigned.
            const int64_t number = value.get_int64().value_unsafe();
            return number >= 0 ? Json(static_cast<uint64_t>(number)) : Json(number);
        }
        case element_type::UINT64:
            return Json(value.get_uint64().value_unsafe());
        case element_type::DOUBLE:
            return Json(value.get_double().value_unsafe());
        case element_type::BOOL:
            return Json(value.get_bool().value_unsafe());
        case element_type::NULL_VALUE:
            break;
    }
    return Json();
}

}  // namespace plenko
