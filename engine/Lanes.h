#pragma once

namespace te1
{

// The engine's lane types: vectors of the compiler's extension, which a function takes in SSE2 or,
// where its target allows, AVX2 registers. Their arithmetic works lane by lane and rounds as the
// scalar code does, so lanes give the scalar results bit for bit. A stage names them for its use.
typedef double Doubles2 __attribute__((vector_size(2 * sizeof(double))));
typedef double Doubles4 __attribute__((vector_size(4 * sizeof(double))));
typedef float Floats4 __attribute__((vector_size(4 * sizeof(float))));
typedef float Floats8 __attribute__((vector_size(8 * sizeof(float))));

} // namespace te1
