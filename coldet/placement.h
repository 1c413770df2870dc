// Placements: the 16 floats a caller hands over, kept in double with their
// inverse (made in double by a fixed formula, the one coldet.h sets out,
// the first time a query needs it), and the other mesh's model space seen
// from ours for a pair query. Built once, the same for every copy of the
// walks; placement.cpp is compiled without fused products, so the way back
// is the same on every machine.
#ifndef COLDET_PLACEMENT_H
#define COLDET_PLACEMENT_H

namespace coldet {

// A placement: world = L * p + t, with L's inverse kept for the way back,
// and a bound on how much L stretches any vector (1 for a rotation). The
// inverse is made only when a query needs it (finish_placement): a pair
// whose balls lie apart never does. valid is final only once it is made.
struct Placement {
  double L[3][3];
  double t[3];
  double inv[3][3];
  // The inverse's columns, padded to four: column j's rows 0, 1 and row
  // 2 each load as one pair, for carrying rays into model space.
  alignas(16) double inv_col[3][4];
  double det;
  double stretch;
  bool valid;
  bool finished;
};

// Sets *p from the 16 floats of m; the inverse waits for finish_placement.
void make_placement(const float* m, Placement* p);
// Makes the inverse (see coldet.h); a placement it cannot invert (or one
// with a NaN or infinity) ends not valid.
void make_inverse(Placement* p);
inline void finish_placement(Placement* p) {
  if (!p->finished) make_inverse(p);
}

// The other mesh's model space seen from ours: x = R * p + T. C holds the
// cofactor columns of R (the face normals of a placed box), det R's
// determinant; the A-prefixed copies are absolute values plus a little slack
// so that rounding cannot produce a false separating axis.
struct Relative {
  double Rd[3][3], Td[3];
  float R[3][3], T[3], C[3][3];
  float AR[3][3], AC[3][3], adet;
  float idet, aidet;  // 1 / det R, and its size grown by a little slack
  float scale;  // about how much the other's boxes grow (1 for a rotation)
};

// The other mesh's model space seen from ours (b seen from a); both
// placements valid and finished.
void make_relative(const Placement& a, const Placement& b, Relative* x);

}  // namespace coldet

#endif
