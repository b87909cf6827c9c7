#include "lab/lint.h"

#include <tinyxml.h>

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "catalogue/bulletinfo.h"
#include "bulletml/expression.h"
#include "bulletml/interpreter.h"
#include "bulletml/parser.h"
#include "bulletml/xmlload.h"
#include "world/enemy.h"
#include "world/enemycommandlua.h"
#include "media/surface.h"
#include "util/error.h"

std::string LintFinding::text() const { return file + ":" + std::to_string(line) + ": " + message; }

namespace {

// The game writes progress lines while it loads; a lint prints findings only.
class CaptureStreams {
public:
    CaptureStreams() : savedOut(std::cout.rdbuf(out.rdbuf())), savedErr(std::cerr.rdbuf(err.rdbuf())) {}
    ~CaptureStreams() {
        std::cout.rdbuf(savedOut);
        std::cerr.rdbuf(savedErr);
    }
    CaptureStreams(const CaptureStreams&) = delete;
    CaptureStreams& operator=(const CaptureStreams&) = delete;
    std::ostringstream out, err;

private:
    std::streambuf* savedOut;  // not owned
    std::streambuf* savedErr;  // not owned
};

const std::set<std::string> kElements = {
    "bullet", "action", "fire", "changeDirection", "changeSpeed", "accel", "wait",
    "repeat", "bulletRef", "actionRef", "fireRef", "vanish", "horizontal",
    "vertical", "term", "times", "direction", "speed", "param", "bulletml"};

const std::set<std::string> kTypes = {"aim", "absolute", "relative", "sequence"};

// Label group of the definitions and references.
const std::map<std::string, std::string> kLabelGroup = {
    {"bullet", "bullet"}, {"bulletRef", "bullet"}, {"action", "action"},
    {"actionRef", "action"}, {"fire", "fire"}, {"fireRef", "fire"}};

// Elements whose text is an expression the runner evaluates.
const std::set<std::string> kValued = {
    "wait", "direction", "speed", "horizontal", "vertical", "term", "times", "param"};

// Children an element cannot do without: each inner list needs one of its
// names. Without them the runner reports an error mid-pattern or silently
// runs the command with 0 (a repeat without times runs once).
const std::map<std::string, std::vector<std::vector<std::string>>> kRequired = {
    {"fire", {{"bullet", "bulletRef"}}},
    {"repeat", {{"times"}, {"action", "actionRef"}}},
    {"changeDirection", {{"direction"}, {"term"}}},
    {"changeSpeed", {{"speed"}, {"term"}}},
    {"accel", {{"term"}}}};

bool isReference(const std::string& tag) { return tag == "bulletRef" || tag == "actionRef" || tag == "fireRef"; }

// The highest $n an expression text names (0 when none).
int highestParameter(const std::string& text) {
    int highest = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '$' && text[i + 1] >= '1' && text[i + 1] <= '9')
            highest = std::max(highest, text[i + 1] - '0');
    return highest;
}

// True when a unary minus is applied straight to another: "--x" and
// "-(-x)" read -x, since a minus sets the sign rather than turning it.
bool hasDoubleNegation(const std::string& text) {
    bool operandBefore = false;  // a number, a $ term or ")" came last
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t')
            continue;
        if (c == '-' && !operandBefore) {
            std::size_t j = i + 1;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '('))
                ++j;
            if (j < text.size() && text[j] == '-')
                return true;
            continue;
        }
        operandBefore = c == ')' || c == '$' || c == '.' || std::isalnum(static_cast<unsigned char>(c));
    }
    return false;
}

// The value of an element's text as the lint reads it: at the highest rank,
// every $n 1 and $rand 0. Empty when it has no text or does not parse.
std::optional<double> worstCaseValue(const TiXmlElement* element) {
    const char* text = element != nullptr ? element->GetText() : nullptr;
    if (text == nullptr)
        return std::nullopt;
    try {
        std::unique_ptr<AbstractNumber<double>> value = parseExpression(text);
        if (value == nullptr)
            return std::nullopt;
        EvaluationContext context;
        context.rank = 1.0;
        return value->evaluate(context);
    } catch (const BulletMLError&) {
        return std::nullopt;
    }
}

// Elements whose "type" the runner reads, and the types each understands.
const std::map<std::string, std::set<std::string>> kTypesRead = {
    {"direction", {"aim", "absolute", "relative", "sequence"}},
    {"speed", {"absolute", "relative", "sequence"}},
    {"horizontal", {"absolute", "relative", "sequence"}},
    {"vertical", {"absolute", "relative", "sequence"}}};

// The commands a bullet's runner executes, each counting once toward its
// limit in one step.
const std::set<std::string> kCommandElements = {
    "action", "fire", "bullet", "bulletRef", "fireRef", "actionRef", "changeDirection",
    "changeSpeed", "accel", "wait", "vanish", "repeat"};

class DocumentLint {
public:
    DocumentLint(std::string name, int offset, std::vector<LintFinding>& findings)
        : file(std::move(name)), lineOffset(offset), out(findings) {}

    void check(const TiXmlElement& root) {
        walk(root, nullptr, nullptr);
        for (const Reference& r : references) {
            auto definition = definitions.find({r.group, r.label});
            if (definition == definitions.end()) {
                report(*r.element, "<" + r.element->ValueStr() + " label=\"" + r.label + "\">: no " + r.group +
                                       " has this label");
                continue;
            }
            if (!definition->second.atTop) {
                report(*r.element, "<" + r.element->ValueStr() + " label=\"" + r.label + "\">: the " + r.group +
                                       " it names is not defined at the top of the document");
                continue;
            }
            const int used = definition->second.highestParameter;
            if (used > r.parameters)
                report(*r.element, "<" + r.element->ValueStr() + " label=\"" + r.label + "\"> passes " +
                                       std::to_string(r.parameters) + " parameter" + (r.parameters == 1 ? "" : "s") +
                                       ", but the " + r.group + " uses $" + std::to_string(used));
        }
        if (!hasTopAction && root.ValueStr() == "bulletml")
            report(root, "no action label begins with \"top\", so the pattern does nothing");
        for (const TiXmlElement* repeat : repeats)
            checkLoopWaits(*repeat);
        checkRecursion();
    }

private:
    struct Definition {
        bool atTop = false;
        int highestParameter = 0;
    };
    struct Reference {
        const TiXmlElement* element;  // not owned: the document's
        std::string group;
        std::string label;
        int parameters;
    };

    std::string file;
    int lineOffset;
    std::vector<LintFinding>& out;
    std::map<std::pair<std::string, std::string>, Definition> definitions;
    std::vector<Reference> references;
    std::map<std::string, const TiXmlElement*> actionsByLabel;  // the document's
    std::vector<const TiXmlElement*> repeats;                    // the document's
    bool hasTopAction = false;
    std::size_t topActions = 0;

    // A loop whose rounds never wait runs all of them in one step: past the
    // runner's limit the game stops mid-pattern.
    void checkLoopWaits(const TiXmlElement& repeat) {
        const std::optional<double> times = worstCaseValue(repeat.FirstChildElement("times"));
        if (!times || !(*times > 1))
            return;
        const TiXmlElement* body = repeat.FirstChildElement("action");
        if (body == nullptr)
            body = repeat.FirstChildElement("actionRef");
        if (body == nullptr)
            return;
        int depth = 0;
        if (waits(*body, depth))
            return;
        depth = 0;
        const double commands = *times * commandsIn(*body, depth);
        if (commands > static_cast<double>(kMaxCommandsPerStep))
            report(repeat, "<repeat> of " + std::to_string(static_cast<long long>(std::min(*times, 1e15))) +
                               " rounds that never waits runs more than " + std::to_string(kMaxCommandsPerStep) +
                               " commands in one step, which stops the game; put a <wait> in its action");
    }

    // A reference that is the last thing its action does reuses its
    // caller's place; any other that leads back to its own action, with no
    // condition in the language to end the round, nests one level deeper
    // every round until the game stops. One finding for each group of
    // actions that lead to one another, at the first such reference.
    void checkRecursion() {
        std::vector<const TiXmlElement*> actions;
        std::map<const TiXmlElement*, std::size_t> index;
        for (const auto& labelled : actionsByLabel) {
            index[labelled.second] = actions.size();
            actions.push_back(labelled.second);
        }
        struct Edge {
            std::size_t to;
            const TiXmlElement* reference;  // not owned: the document's
            bool tail;
        };
        std::vector<std::vector<Edge>> edges(actions.size());
        for (std::size_t a = 0; a < actions.size(); ++a)
            collectReferences(*actions[a], *actions[a], index, [&](std::size_t to, const TiXmlElement& r, bool tail) {
                edges[a].push_back({to, &r, tail});
            });
        // Tarjan's components, with an explicit stack: a chain may be a
        // hundred thousand actions long.
        const std::size_t none = actions.size();
        std::vector<std::size_t> order(actions.size(), none), low(actions.size()), component(actions.size(), none);
        std::vector<std::size_t> stack;
        std::vector<bool> onStack(actions.size(), false);
        std::size_t counter = 0, components = 0;
        for (std::size_t root = 0; root < actions.size(); ++root) {
            if (order[root] != none)
                continue;
            std::vector<std::pair<std::size_t, std::size_t>> calls{{root, 0}};  // node, next edge
            order[root] = low[root] = counter++;
            stack.push_back(root);
            onStack[root] = true;
            while (!calls.empty()) {
                auto& [node, next] = calls.back();
                if (next < edges[node].size()) {
                    const std::size_t to = edges[node][next++].to;
                    if (order[to] == none) {
                        order[to] = low[to] = counter++;
                        stack.push_back(to);
                        onStack[to] = true;
                        calls.push_back({to, 0});
                    } else if (onStack[to]) {
                        low[node] = std::min(low[node], order[to]);
                    }
                    continue;
                }
                const std::size_t done = node;
                calls.pop_back();
                if (!calls.empty())
                    low[calls.back().first] = std::min(low[calls.back().first], low[done]);
                if (low[done] == order[done]) {
                    std::size_t member;
                    do {
                        member = stack.back();
                        stack.pop_back();
                        onStack[member] = false;
                        component[member] = components;
                    } while (member != done);
                    ++components;
                }
            }
        }
        std::vector<const TiXmlElement*> first(components, nullptr);
        for (std::size_t a = 0; a < actions.size(); ++a)
            for (const Edge& e : edges[a])
                if (!e.tail && component[e.to] == component[a] &&
                    (first[component[a]] == nullptr || e.reference->Row() < first[component[a]]->Row()))
                    first[component[a]] = e.reference;
        for (const TiXmlElement* reference : first)
            if (reference != nullptr)
                report(*reference, "<actionRef label=\"" + std::string(reference->Attribute("label")) +
                                       "\"> leads back to its own action before that action ends, so every round "
                                       "nests one reference deeper until the game stops with \"" +
                                       referenceDepthRefusal() + "\", or, when many bullets run it, \"" +
                                       fieldStacksRefusal() + "\"");
    }

    // The action references an action's own runner follows (a bullet's run
    // on the bullet), each with whether it is the last thing the action does.
    template <class Found>
    void collectReferences(const TiXmlElement& definition, const TiXmlElement& element,
                           const std::map<const TiXmlElement*, std::size_t>& index, Found found) {
        for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const std::string& tag = child->ValueStr();
            if (tag == "bullet" || tag == "bulletRef" || tag == "fire" || tag == "fireRef")
                continue;
            if (tag == "actionRef") {
                const char* label = child->Attribute("label");
                const auto target = label != nullptr ? actionsByLabel.find(label) : actionsByLabel.end();
                if (target != actionsByLabel.end())
                    found(index.at(target->second), *child, isLastThing(definition, *child));
                continue;
            }
            collectReferences(definition, *child, index, found);
        }
    }

    // As the runner decides it: no later element and no repeat between the
    // reference and the end of its definition.
    static bool isLastThing(const TiXmlElement& definition, const TiXmlElement& reference) {
        for (const TiXmlNode* n = &reference; n != &definition; n = n->Parent()) {
            if (n->NextSiblingElement() != nullptr || n->Parent() == nullptr || n->Parent()->ValueStr() == "repeat")
                return false;
        }
        return true;
    }

    // The action a reference leads to, or none; depth bounds a reference
    // cycle.
    const TiXmlElement* definitionOf(const TiXmlElement& element, int& depth) {
        if (element.ValueStr() != "actionRef" || ++depth > 50)
            return nullptr;
        const char* label = element.Attribute("label");
        const auto found = label != nullptr ? actionsByLabel.find(label) : actionsByLabel.end();
        return found != actionsByLabel.end() ? found->second : nullptr;
    }

    // Whether running the element reaches a wait that lasts a turn. A
    // bullet's actions run on the bullet, not here; a wait whose count is a
    // constant below 1 does not wait; a reference the lint cannot follow
    // may wait.
    bool waits(const TiXmlElement& element, int& depth) {
        const std::string& tag = element.ValueStr();
        if (tag == "bullet" || tag == "fire" || tag == "fireRef" || tag == "bulletRef")
            return false;
        if (tag == "wait") {
            const char* text = element.GetText();
            const std::optional<double> turns = worstCaseValue(&element);
            return text == nullptr || std::string(text).find('$') != std::string::npos || !turns || *turns >= 1;
        }
        if (tag == "actionRef") {
            const TiXmlElement* definition = definitionOf(element, depth);
            return definition == nullptr || waits(*definition, depth);
        }
        for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            if (waits(*child, depth))
                return true;
        return false;
    }

    // How many commands one run of the element executes at the least.
    double commandsIn(const TiXmlElement& element, int& depth) {
        const std::string& tag = element.ValueStr();
        if (kCommandElements.count(tag) == 0)
            return 0;
        double count = 1;
        if (tag == "bullet" || tag == "bulletRef" || tag == "fireRef")
            return count;
        if (const TiXmlElement* definition = definitionOf(element, depth))
            return count + commandsIn(*definition, depth);
        double inner = 0;
        for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            inner += commandsIn(*child, depth);
        if (tag == "repeat") {
            const std::optional<double> times = worstCaseValue(element.FirstChildElement("times"));
            if (times && *times > 1)
                inner *= std::min(*times, 1e12);
        }
        return count + inner;
    }

    void report(const TiXmlNode& node, const std::string& message) {
        out.push_back({file, node.Row() + lineOffset, message});
    }

    // owner: the labelled definition whose parameters the element sees
    // (none in a start action, where every $n is 0).
    void walk(const TiXmlElement& element, const TiXmlElement* parent, Definition* owner) {
        const std::string& tag = element.ValueStr();
        if (kElements.count(tag) == 0) {
            report(element, "unknown element <" + tag + ">");
            return;
        }
        if (parent == nullptr && tag != "bulletml") {
            report(element, "the document begins with <" + tag + ">, not <bulletml>");
            return;
        }
        if (parent != nullptr && tag == "bulletml") {
            report(element, "<bulletml> inside <" + parent->ValueStr() + ">");
            return;
        }
        if (tag != "bulletml")
            owner = checkAttributes(element, parent, owner);
        if (tag == "repeat")
            repeats.push_back(&element);
        if (tag == "action" && element.Attribute("label") != nullptr)
            actionsByLabel[element.Attribute("label")] = &element;
        if (kValued.count(tag) != 0)
            checkValue(element, owner);
        checkRequiredChildren(element);
        for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            walk(*child, &element, owner);
    }

    Definition* checkAttributes(const TiXmlElement& element, const TiXmlElement* parent, Definition* owner) {
        const std::string& tag = element.ValueStr();
        const char* label = nullptr;
        for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next()) {
            const std::string name = a->Name();
            if (name == "type" && kTypes.count(a->ValueStr()) == 0) {
                report(element, "unknown type \"" + a->ValueStr() + "\" on <" + tag + ">");
            } else if (name == "type") {
                const auto read = kTypesRead.find(tag);
                if (read == kTypesRead.end())
                    report(element, "<" + tag + " type=\"" + a->ValueStr() + "\">: <" + tag +
                                        "> has no type, so it is passed over");
                else if (read->second.count(a->ValueStr()) == 0)
                    report(element, "<" + tag + " type=\"" + a->ValueStr() + "\">: \"" + a->ValueStr() +
                                        "\" means nothing on <" + tag + ">, which reads it as absolute");
            }
            if (name == "label")
                label = a->Value();
        }
        if (label == nullptr) {
            if (isReference(tag))
                report(element, "<" + tag + "> without a label");
            return owner;
        }
        const auto group = kLabelGroup.find(tag);
        if (group == kLabelGroup.end()) {
            report(element, "<" + tag + "> cannot have a label");
            return owner;
        }
        if (isReference(tag)) {
            int parameters = 0;
            for (const TiXmlElement* p = element.FirstChildElement("param"); p != nullptr;
                 p = p->NextSiblingElement("param"))
                ++parameters;
            references.push_back({&element, group->second, label, parameters});
            return owner;
        }
        Definition& definition = definitions[{group->second, label}];
        definition = Definition{};
        definition.atTop = parent != nullptr && parent->ValueStr() == "bulletml";
        if (tag == "action" && std::string(label).compare(0, 3, "top") == 0) {
            hasTopAction = true;
            if (++topActions == kMaxTopLevelActions + 1)
                report(element, topLevelActionsRefusal());
            return nullptr;  // a start action gets no parameters
        }
        return &definition;
    }

    void checkValue(const TiXmlElement& element, Definition* owner) {
        const std::string& tag = element.ValueStr();
        const char* text = element.GetText();
        if (text == nullptr || std::string(text).find_first_not_of(" \t\r\n") == std::string::npos) {
            report(element, "<" + tag + "> has no value");
            return;
        }
        // The game refuses the same text with the same words at load.
        try {
            parseExpression(text);
        } catch (const BulletMLError& e) {
            report(element, "<" + tag + ">: " + e.what());
            return;
        }
        if (hasDoubleNegation(text))
            report(element, "warning: <" + tag + "> \"" + text +
                                "\": a minus sets the sign rather than turning it, so this reads as one minus");
        if (highestParameter(text) == 0)
            return;
        const int used = highestParameter(text);
        if (owner != nullptr)
            owner->highestParameter = std::max(owner->highestParameter, used);
        else
            report(element, "<" + tag + "> \"" + text + "\" uses $" + std::to_string(used) +
                                ", but a start action has no parameters");
    }

    void checkRequiredChildren(const TiXmlElement& element) {
        const auto rule = kRequired.find(element.ValueStr());
        if (rule == kRequired.end())
            return;
        for (const auto& oneOf : rule->second) {
            const bool present = std::any_of(oneOf.begin(), oneOf.end(), [&](const std::string& name) {
                return element.FirstChildElement(name) != nullptr;
            });
            if (!present)
                report(element, "<" + element.ValueStr() + "> without <" + oneOf.front() + ">");
        }
    }
};

void lintBulletMLElement(const TiXmlElement& root, const std::string& name, int lineOffset,
                         std::vector<LintFinding>& findings) {
    DocumentLint lint(name, lineOffset, findings);
    lint.check(root);
}

std::string extensionOf(const std::string& path) {
    const std::string::size_type dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// A TinyXML parse that keeps rows, behind the game's own depth check.
std::unique_ptr<TiXmlDocument> parseWithRows(const std::string& text, const std::string& name, int lineOffset,
                                             std::vector<LintFinding>& findings) {
    const std::string refusal = xmlRefusal(text);
    if (!refusal.empty()) {
        findings.push_back({name, 1 + lineOffset, refusal});
        return nullptr;
    }
    // Read as the game reads documents (bulletml/xmlload): the bytes as they
    // are, after a UTF-8 byte order mark. TinyXML's UTF-8 guess would let a
    // Shift-JIS byte swallow the "<" of the next tag and report an error the
    // game never meets.
    const std::size_t mark = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    auto document = std::make_unique<TiXmlDocument>(name);
    document->Parse(text.c_str() + mark, nullptr, TIXML_ENCODING_LEGACY);
    if (document->Error()) {
        findings.push_back({name, document->ErrorRow() + lineOffset, std::string("XML: ") + document->ErrorDesc()});
        return nullptr;
    }
    return document;
}

// Rows of the header lines of a ".bml" file in header layout: the group,
// title, description and capture lines, read as the game reads them.
std::size_t headerLength(const std::string& text, int& rows) {
    std::size_t at = 0;
    rows = 0;
    for (int line = 0; line < 4 && at < text.size(); ++line) {
        while (at < text.size() && text[at] != '\r' && text[at] != '\n')
            ++at;
        if (at < text.size()) {
            const char first = text[at++];
            ++rows;
            // CR LF, or two equal line ends, end one line.
            if (at < text.size() && (text[at] == '\n' || text[at] == first)) {
                if (text[at] == '\n' && first == '\n')
                    ++rows;
                ++at;
            }
        }
    }
    return at;
}

void lintBml(const std::string& text, const std::string& path, std::vector<LintFinding>& findings) {
    if (text.compare(0, 5, "<?xml") != 0) {
        int rows = 0;
        const std::size_t start = headerLength(text, rows);
        if (start >= text.size()) {
            findings.push_back({path, 1, "the header needs four lines (group, title, description, capture) "
                                         "before the document"});
            return;
        }
        for (const LintFinding& f : lintBulletML(text.substr(start), path, rows))
            findings.push_back(f);
        return;
    }
    std::unique_ptr<TiXmlDocument> document = parseWithRows(text, path, 0, findings);
    if (document == nullptr)
        return;
    const TiXmlElement* root = document->FirstChildElement();
    if (root == nullptr) {
        findings.push_back({path, 1, "no element in the document"});
        return;
    }
    // The game renames the file after every name its layout declares and
    // stops at the first it refuses.
    if (const TiXmlElement* info = root->FirstChildElement("barrageInfo"))
        for (const TiXmlElement* name = info->FirstChildElement("filename"); name != nullptr;
             name = name->NextSiblingElement("filename"))
            if (const auto refusal = declaredNameRefusal(textOf(*name))) {
                findings.push_back({path, name->Row(), *refusal});
                return;
            }
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (child->ValueStr() == "bulletml") {
            lintBulletMLElement(*child, path, 0, findings);
            return;
        }
        if (child->ValueStr() == "lua") {
            const char* script = child->GetText();
            // The script's first line is the element's row when it follows
            // the opening tag directly, as a CDATA section usually does.
            for (const LintFinding& f : lintLua(script != nullptr ? script : "", path, child->Row() - 1))
                findings.push_back(f);
            return;
        }
    }
    findings.push_back({path, root->Row(), "<" + root->ValueStr() + "> holds neither <bulletml> nor <lua>"});
}

// Lua writes its own place into a message as "chunk:line: text".
LintFinding luaFinding(const std::string& name, int lineOffset, const std::string& luaMessage,
                       const std::string& what) {
    std::string rest;
    const int line = splitLuaPlace(name, luaMessage, rest);
    if (line == 0)
        return {name, 1 + lineOffset, what + ": " + luaMessage};
    return {name, line + lineOffset, what + ": " + rest};
}

// Read without metamethods: the lint must not run the script's code.
bool isGlobalFunction(lua_State* L, const std::string& name) {
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool found = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return found;
}

struct FireCall {
    int line;
    bool constant;     // the third argument is a string constant
    std::string name;  // its text, when constant
};

// Skips a string constant that starts at i ('x', "x" or [[x]], [==[x]==]);
// returns the index after it, counting line breaks.
std::size_t skipLuaString(const std::string& text, std::size_t i, int& line) {
    const char quote = text[i];
    if (quote == '[') {
        std::size_t j = i + 1;
        while (j < text.size() && text[j] == '=')
            ++j;
        const std::string close = "]" + std::string(j - i - 1, '=') + "]";
        const std::size_t end = text.find(close, j);
        const std::size_t stop = end == std::string::npos ? text.size() : end + close.size();
        line += static_cast<int>(std::count(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(stop), '\n'));
        return stop;
    }
    for (std::size_t j = i + 1; j < text.size(); ++j) {
        if (text[j] == '\\')
            ++j;
        else if (text[j] == quote || text[j] == '\n')
            return j + 1;
    }
    return text.size();
}

bool isLongBracket(const std::string& text, std::size_t i) {
    if (text[i] != '[')
        return false;
    std::size_t j = i + 1;
    while (j < text.size() && text[j] == '=')
        ++j;
    return j < text.size() && text[j] == '[';
}

// The calls of fire with three or more arguments in a script's text, read
// as Lua reads it (comments and strings passed over) but without running
// it, so that a name in a branch not yet taken is checked too.
std::vector<FireCall> fireCalls(const std::string& text) {
    std::vector<FireCall> calls;
    int line = 1;
    auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '-' && text.compare(i, 2, "--") == 0) {
            if (i + 2 < text.size() && isLongBracket(text, i + 2)) {
                i = skipLuaString(text, i + 2, line);
            } else {
                while (i < text.size() && text[i] != '\n')
                    ++i;
            }
        } else if (c == '"' || c == '\'' || isLongBracket(text, i)) {
            i = skipLuaString(text, i, line);
        } else if (text.compare(i, 4, "fire") == 0 && (i == 0 || (!isName(text[i - 1]) && text[i - 1] != '.' &&
                                                                     text[i - 1] != ':')) &&
                   (i + 4 >= text.size() || !isName(text[i + 4]))) {
            std::size_t j = i + 4;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
                ++j;
            i += 4;
            if (j >= text.size() || text[j] != '(')
                continue;
            // The arguments at the call's own depth, split at its commas.
            const int callLine = line;
            std::vector<std::string> arguments(1);
            int depth = 0;
            for (++j; j < text.size(); ) {
                const char d = text[j];
                if (d == '"' || d == '\'' || isLongBracket(text, j)) {
                    const std::size_t end = skipLuaString(text, j, line);
                    arguments.back() += text.substr(j, end - j);
                    j = end;
                    continue;
                }
                if (d == '\n')
                    ++line;
                if (d == '(' || d == '{' || d == '[')
                    ++depth;
                if ((d == ')' || d == '}' || d == ']') && depth-- == 0)
                    break;
                if (d == ',' && depth == 0)
                    arguments.emplace_back();
                else
                    arguments.back() += d;
                ++j;
            }
            i = j;
            if (arguments.size() < 3)
                continue;
            std::string third = arguments[2];
            third.erase(0, third.find_first_not_of(" \t\r\n"));
            third.erase(third.find_last_not_of(" \t\r\n") + 1);
            FireCall call{callLine, false, ""};
            if (third.size() >= 2 && (third.front() == '"' || third.front() == '\'') && third.back() == third.front() &&
                third.find('\\') == std::string::npos && third.find(third.front(), 1) == third.size() - 1) {
                call.constant = true;
                call.name = third.substr(1, third.size() - 2);
            } else if (third.size() >= 4 && third.compare(0, 2, "[[") == 0 &&
                       third.find("]]") == third.size() - 2) {
                call.constant = true;
                call.name = third.substr(2, third.size() - 4);
            }
            calls.push_back(call);
        } else {
            ++i;
        }
    }
    return calls;
}

}  // namespace

std::vector<LintFinding> lintBulletML(const std::string& text, const std::string& name, int lineOffset) {
    std::vector<LintFinding> findings;
    std::unique_ptr<TiXmlDocument> document = parseWithRows(text, name, lineOffset, findings);
    if (document == nullptr)
        return findings;
    const TiXmlElement* root = document->FirstChildElement();
    if (root == nullptr) {
        findings.push_back({name, 1 + lineOffset, "no element in the document"});
        return findings;
    }
    lintBulletMLElement(*root, name, lineOffset, findings);
    return findings;
}

// Loaded by the game's own Lua command, so that the lint sees exactly the
// libraries, the limits and the loader a boss would; in a room of its own,
// which no game's scripts share and which goes with the command.
std::vector<LintFinding> lintLua(const std::string& text, const std::string& name, int lineOffset) {
    std::vector<LintFinding> findings;
    ScriptRoom room;
    Surface dot(Vector2(1, 1), 16, 0);
    Enemy holder(Vector2(0, 0), Vector2(0, 0), &dot, &dot, false);
    std::unique_ptr<EnemyCommandLua> command;
    try {
        CaptureStreams quiet;
        command = std::make_unique<EnemyCommandLua>(room, "=" + name, text, holder);
    } catch (const UserError& e) {
        std::string message = e.what();
        const std::string syntax = ": syntax error: ";
        std::string::size_type at = message.find(syntax);
        if (at != std::string::npos)
            findings.push_back(luaFinding(name, lineOffset, message.substr(at + syntax.size()), "syntax error"));
        else
            findings.push_back({name, 1 + lineOffset, message.compare(0, name.size() + 2, name + ": ") == 0
                                                          ? message.substr(name.size() + 2)
                                                          : message});
        return findings;
    }
    lua_State* L = command->luaState();
    const std::string& chunkError = command->chunkError();
    if (!chunkError.empty())
        findings.push_back(luaFinding(name, lineOffset, chunkError, "the script stops before its end"));
    if (!isGlobalFunction(L, "top") && chunkError.empty())
        findings.push_back({name, 1 + lineOffset, "no global function top, so the pattern does nothing"});
    for (const FireCall& call : fireCalls(text)) {
        if (!call.constant)
            findings.push_back({name, call.line + lineOffset,
                                "warning: fire's third argument is no string constant, so the lint cannot check "
                                "that it names a function"});
        else if (!isGlobalFunction(L, call.name))
            findings.push_back({name, call.line + lineOffset,
                                "fire to \"" + call.name + "\": the script has no global function of this name"});
    }
    return findings;
}

std::vector<LintFinding> lintPatternFile(const std::string& path) {
    // Read as the game reads a pattern, and refused with its words.
    FileRead read = readPatternFile(path);
    if (read.check.refused())
        return {{path, 0, read.check.why}};
    if (!read.whole())
        return {{path, 0, "cannot be read"}};
    std::string text = std::move(read.bytes);
    const std::string ext = extensionOf(path);
    if (ext == ".lua") {
        sandbox::asChunkFileText(text);
        return lintLua(text, path);
    }
    if (ext == ".bml") {
        std::vector<LintFinding> findings;
        lintBml(text, path, findings);
        return findings;
    }
    return lintBulletML(text, path);
}
