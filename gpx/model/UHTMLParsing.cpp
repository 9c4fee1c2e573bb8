#include "gpx/model/UHTMLParsing.h"

#include <gumbo.h>
#include <vector>

void THTMLParser::ParseImages(const QString& Input, QStringList& ImageList) {
    const QByteArray html = Input.toUtf8();
    // Parse errors are not kept: each one copies the stack of open elements, which makes deeply
    // nested descriptions cost memory by the square of their depth (10,000 levels: 800 MB).
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, html.constData(), static_cast<size_t>(html.size()));
    // Walked with a stack of our own: a description may nest tags deeper than the call stack goes.
    // Children are pushed last first, so that they come off in document order.
    std::vector<const GumboNode*> pending{output->root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        const GumboElement& element = node->v.element;
        // Gumbo lower-cases tag and attribute names, so "IMG" and "SRC" match here.
        if (element.tag == GUMBO_TAG_IMG)
            if (const GumboAttribute* src = gumbo_get_attribute(&element.attributes, "src"))
                ImageList.append(QString::fromUtf8(src->value));
        for (unsigned i = element.children.length; i > 0; --i)
            pending.push_back(static_cast<const GumboNode*>(element.children.data[i - 1]));
    }
    gumbo_destroy_output(&options, output);
}
