/*
 * Turns an element tree back into markup. to_html hands the work to write_tree, which walks nodes
 * depth first with an explicit stack of frames. open_tag writes each start tag with every
 * attribute double-quoted through escape_text. Text inside script and style is written unescaped,
 * comments are written as they stand, and void elements get neither children nor an end tag.
 */
#include "outside/kvhtml/core/html.hpp"

#include <vector>

namespace kvhtml::core {

// In attributes only & and " are escaped, since open_tag always quotes with ". In text only &, <
// and > are. Example: text a<b gives a&lt;b, and attribute say "hi" gives say &quot;hi&quot;.
void escape_text(std::string& out, std::string_view text, bool in_attribute) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += in_attribute ? "<" : "&lt;"; break;
        case '>': out += in_attribute ? ">" : "&gt;"; break;
        case '"': out += in_attribute ? "&quot;" : "\""; break;
        default: out += c;
        }
    }
}

namespace {

bool raw_text_element(std::string_view t) { return t == "script" || t == "style"; }

void open_tag(std::string& out, const element& e) {
    out += '<';
    out += e.tag;
    for (auto& a : e.attributes) {
        out += ' ';
        out += a.first;
        out += "=\"";
        escape_text(out, a.second, true);
        out += '"';
    }
    out += '>';
}

// The children of `top` (and `top` itself when outer), depth first without
// recursion: trees made by inserts can be deeper than the stack.
void write_tree(std::string& out, const element& top, bool outer) {
    struct frame {
        const element* e;
        size_t next;
        bool raw;
        bool closes;  // writes the end tag when done
    };
    std::vector<frame> stack;
    if (outer) {
        open_tag(out, top);
        // An outer void element is its start tag alone: nothing is pushed, so no end tag follows.
        if (is_void_element(top.tag)) return;
    }
    // The top frame writes an end tag only when outer. It is raw by its own tag either way, so the
    // inner markup of a style element is written unescaped too.
    stack.push_back({&top, 0, raw_text_element(top.tag), outer});
    while (!stack.empty()) {
        // A reference into the stack: it is not used after a push_back in the same pass, since
        // that may reallocate.
        frame& f = stack.back();
        if (f.next == f.e->nodes.size()) {
            if (f.closes) {
                out += "</";
                out += f.e->tag;
                out += '>';
            }
            stack.pop_back();
            continue;
        }
        const node& n = *f.e->nodes[f.next++];
        if (n.kind == node::text_node) {
            if (f.raw) out += n.data;
            else escape_text(out, n.data, false);
        } else if (n.kind == node::comment_node) {
            out += "<!--";
            out += n.data;
            out += "-->";
        } else {
            // Any node that is neither text nor comment is written as an element.
            const auto& e = static_cast<const element&>(n);
            open_tag(out, e);
            if (!is_void_element(e.tag)) stack.push_back({&e, 0, raw_text_element(e.tag), true});
        }
    }
}

}  // namespace

std::string to_html(const element& e, bool outer) {
    std::string out;
    write_tree(out, e, outer);
    return out;
}

}  // namespace kvhtml::core
