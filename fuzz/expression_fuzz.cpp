// The expression parser of BulletML values, and evaluating what it accepts
// with a few parameters, a rank and a random source.
#include <cstdint>
#include <string>

#include "bulletml/expression.h"
#include "util/error.h"

namespace {

struct FixedRandom : RandomSource {
    double random01() override { return 0.75; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto expression = parseExpression(text);
        FixedRandom random;
        const ParameterList parameters{0.0, 1.5, -2.0, 1e300};
        EvaluationContext context;
        context.rank = 0.5;
        context.parameters = &parameters;
        context.random = &random;
        if (expression != nullptr)  // an empty text has no value
            (void)expression->evaluate(context);
    } catch (const BulletMLError&) {
    } catch (const std::runtime_error&) {
    }
    return 0;
}
