#include "outside/hexcore/xml_text.hpp"

namespace hexcore {

std::string_view element_text(pugi::xml_node element, std::string& joined) {
    joined.clear();
    std::string_view first;
    int parts = 0;
    for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_pcdata && n.type() != pugi::node_cdata) continue;
        if (++parts == 1) {
            first = n.value();
            continue;
        }
        if (parts == 2) joined.assign(first);
        joined += n.value();
    }
    return parts > 1 ? std::string_view(joined) : first;
}

}  // namespace hexcore
