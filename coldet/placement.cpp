// Placements: a caller's 16 floats into double, the inverse made by the
// fixed formula coldet.h sets out, and one mesh's model space seen from
// another's. Built once for all copies of the walks, without fused
// products (see CMakeLists.txt), so every machine carries points over with
// the very same roundings.
#include "placement.h"

#include <algorithm>
#include <cmath>

namespace coldet {

void make_placement(const float* m, Placement* p) {
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) p->L[c][r] = m[4 * r + c];
  for (int c = 0; c < 3; c++) p->t[c] = m[12 + c];
  const double(*a)[3] = p->L;
  p->det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  // Products and sums of floats stay far inside double's range, so the sum
  // is finite exactly when the determinant and the translation are.
  p->valid = std::isfinite(p->det + p->t[0] + p->t[1] + p->t[2]) && p->det != 0.0;
  p->finished = false;
  // |L v|^2 = v^T (L^T L) v is at most the largest eigenvalue of L^T L,
  // which no row sum of its absolute values falls below (Gershgorin).
  double g[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = i; j < 3; j++)
      g[i][j] = g[j][i] = std::fabs(a[0][i] * a[0][j] + a[1][i] * a[1][j] + a[2][i] * a[2][j]);
  double most = std::max(g[0][0] + g[0][1] + g[0][2],
                         std::max(g[1][0] + g[1][1] + g[1][2], g[2][0] + g[2][1] + g[2][2]));
  p->stretch = std::sqrt(most) * (1 + 1e-9);
}

void make_inverse(Placement* p) {
  p->finished = true;
  if (!p->valid) return;
  const double(*a)[3] = p->L;
  double k = 1.0 / p->det;
  p->inv[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * k;
  p->inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
  p->inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
  p->inv[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * k;
  p->inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
  p->inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
  p->inv[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * k;
  p->inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
  p->inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) {
      if (!std::isfinite(p->inv[r][c])) p->valid = false;
      p->inv_col[c][r] = p->inv[r][c];
    }
  for (int c = 0; c < 3; c++) p->inv_col[c][3] = 0.0;
}

void make_relative(const Placement& a, const Placement& b, Relative* x) {
  double dt[3] = {b.t[0] - a.t[0], b.t[1] - a.t[1], b.t[2] - a.t[2]};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++)
      x->Rd[i][j] = a.inv[i][0] * b.L[0][j] + a.inv[i][1] * b.L[1][j] + a.inv[i][2] * b.L[2][j];
    x->Td[i] = a.inv[i][0] * dt[0] + a.inv[i][1] * dt[1] + a.inv[i][2] * dt[2];
  }
  const double(*r)[3] = x->Rd;
  double c[3][3];
  for (int l = 0; l < 3; l++) {
    int j = (l + 1) % 3, k = (l + 2) % 3;
    c[0][l] = r[1][j] * r[2][k] - r[2][j] * r[1][k];
    c[1][l] = r[2][j] * r[0][k] - r[0][j] * r[2][k];
    c[2][l] = r[0][j] * r[1][k] - r[1][j] * r[0][k];
  }
  double det = r[0][0] * c[0][0] + r[1][0] * c[1][0] + r[2][0] * c[2][0];
  double rmax = 0, cmax = 0;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      rmax = std::max(rmax, std::fabs(r[i][j]));
      cmax = std::max(cmax, std::fabs(c[i][j]));
    }
  for (int i = 0; i < 3; i++) {
    x->T[i] = (float)x->Td[i];
    for (int j = 0; j < 3; j++) {
      x->R[i][j] = (float)r[i][j];
      x->C[i][j] = (float)c[i][j];
      x->AR[i][j] = (float)(std::fabs(r[i][j]) + 1e-5 * rmax);
      x->AC[i][j] = (float)(std::fabs(c[i][j]) + 1e-5 * cmax);
    }
  }
  x->adet = (float)(std::fabs(det) + 1e-5 * cmax * rmax);
  x->idet = (float)(1.0 / det);
  x->aidet = (float)(std::fabs(1.0 / det) * (1 + 1e-5));
  // Only picks which box a step opens: the root mean square of R's
  // columns' lengths serves, without a cube root.
  double sq = 0;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) sq += r[i][j] * r[i][j];
  x->scale = (float)std::sqrt(sq * (1.0 / 3));
}

}  // namespace coldet
