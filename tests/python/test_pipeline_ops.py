"""pictora.Image operations against independent computations in numpy."""

import math

import numpy as np
import pytest

import pictora


def noise(height, width, channels=3, seed=1):
    return np.random.default_rng(seed).integers(0, 256, (height, width, channels), dtype=np.uint8)


# ---- resampling: the definition written out in numpy ----

def _filter(name, x):
    x = np.asarray(x, dtype=np.float64)
    if name == "box":
        return ((x > -0.5) & (x <= 0.5)).astype(np.float64)
    if name == "bilinear":
        return np.clip(1 - np.abs(x), 0, None)
    if name == "bicubic":
        a, ax = -0.5, np.abs(x)
        return np.where(ax < 1, ((a + 2) * ax - (a + 3)) * ax * ax + 1,
                        np.where(ax < 2, (((ax - 5) * ax + 8) * ax - 4) * a, 0.0))
    return np.where(np.abs(x) < 3, np.sinc(x) * np.sinc(x / 3), 0.0)


_SUPPORT = {"box": 0.5, "bilinear": 1.0, "bicubic": 2.0, "lanczos3": 3.0}


def weight_matrix(n_in, n_out, name):
    """out = W @ in along one axis: the filter centred on each output pixel's centre,
    widened by the reduction, cut to the pixels that exist, normalised."""
    scale = n_in / n_out
    fscale = max(scale, 1.0)
    support = _SUPPORT[name] * fscale
    w = np.zeros((n_out, n_in))
    for o in range(n_out):
        centre = (o + 0.5) * scale
        lo = max(int(centre - support + 0.5), 0)
        hi = min(int(centre + support + 0.5), n_in)
        k = _filter(name, (np.arange(lo, hi) - centre + 0.5) / fscale)
        w[o, lo:hi] = k / k.sum()
    return w


def numpy_resize(a, width, height, name):
    """Columns first, then rows, each pass rounded to 8 bits."""
    out = a.astype(np.float64)
    if height != a.shape[0]:
        out = np.clip(np.floor(np.einsum("oy,yxc->oxc", weight_matrix(a.shape[0], height, name), out) + 0.5), 0, 255)
    if width != a.shape[1]:
        out = np.clip(np.floor(np.einsum("ox,yxc->yoc", weight_matrix(a.shape[1], width, name), out) + 0.5), 0, 255)
    return out


@pytest.mark.parametrize("name", ["box", "bilinear", "bicubic", "lanczos3"])
@pytest.mark.parametrize("size", [(13, 11), (61, 45), (37, 8), (100, 29)])
def test_resize_filters_match_a_direct_convolution(name, size):
    a = noise(29, 37)
    got = np.asarray(pictora.Image.from_array(a).resize(*size, filter=name)).astype(int)
    assert got.shape == (size[1], size[0], 3)
    assert np.abs(got - numpy_resize(a, *size, name)).max() <= 1


def test_nearest_takes_the_pixel_under_each_centre():
    a = noise(10, 14)
    got = np.asarray(pictora.Image.from_array(a).resize(5, 23, filter="nearest"))
    ys = np.minimum(((np.arange(23) + 0.5) * 10 / 23).astype(int), 9)
    xs = np.minimum(((np.arange(5) + 0.5) * 14 / 5).astype(int), 13)
    assert (got == a[ys][:, xs]).all()


# ---- thumbnails ----

@pytest.mark.parametrize("args, kwargs, size", [
    ((100,), {}, (100, 67)),
    ((100, 50), {}, (75, 50)),
    ((100, 100), {"fit": "cover"}, (100, 100)),
    ((120, 30), {"fit": "fill"}, (120, 30)),
    ((600,), {}, (600, 400)),
])
def test_thumbnail_sizes(args, kwargs, size):
    img = pictora.Image.from_array(noise(200, 300))
    assert img.thumbnail(*args, **kwargs).size == size


def test_attention_crop_keeps_the_detailed_square():
    rng = np.random.default_rng(7)
    for _ in range(20):
        a = np.full((100, 400, 3), 128, np.uint8)
        x, y = int(rng.integers(0, 371)), int(rng.integers(0, 71))
        a[y:y + 30, x:x + 30] = rng.integers(0, 256, (30, 30, 3), dtype=np.uint8)
        got = np.asarray(pictora.Image.from_array(a).thumbnail(100, 100, fit="cover", crop="attention"))
        # The picture is not scaled (100 high already): the crop is a window of it.
        offsets = [o for o in range(301) if (a[:, o:o + 100] == got).all()]
        assert len(offsets) == 1
        assert offsets[0] <= x and x + 30 <= offsets[0] + 100, (x, offsets)
        centre = np.asarray(pictora.Image.from_array(a).thumbnail(100, 100, fit="cover"))
        assert (centre == a[:, 150:250]).all()


def test_thumbnail_of_a_jpeg_is_shrunk_on_load_and_keeps_its_colours(tmp_path):
    from PIL import Image as PilImage
    gradient = np.zeros((1200, 1600, 3), np.uint8)
    gradient[..., 0] = np.linspace(0, 255, 1600)[None, :]
    gradient[..., 1] = np.linspace(0, 255, 1200)[:, None]
    gradient[..., 2] = 90
    path = tmp_path / "big.jpg"
    PilImage.fromarray(gradient).save(path, quality=95)
    thumb = np.asarray(pictora.open(path).thumbnail(160)).astype(int)
    assert thumb.shape == (120, 160, 3)
    expected = numpy_resize(gradient, 160, 120, "box")
    assert np.abs(thumb - expected).mean() < 2


# ---- geometry ----

def test_quarter_turns_flips_and_crops_move_pixels_exactly():
    a = noise(7, 11)
    img = pictora.Image.from_array(a)
    cases = [
        (img.rotate(90), np.rot90(a, 1)),
        (img.rotate(-90), np.rot90(a, 3)),
        (img.rotate(180), np.rot90(a, 2)),
        (img.rotate(450), np.rot90(a, 1)),
        (img.flip(), a[::-1]),
        (img.mirror(), a[:, ::-1]),
        (img.crop(3, 2, 4, 3), a[2:5, 3:7]),
        (img.crop(-5, 4, 100, 100), a[4:, :]),
    ]
    for got, want in cases:
        assert (np.asarray(got) == want).all()
    assert (np.asarray(img.rotate(90).rotate(90).rotate(90).rotate(90)) == a).all()


def test_free_rotation_expands_and_fills_with_the_background():
    img = pictora.Image.from_array(np.zeros((40, 60, 3), np.uint8))
    turned = img.rotate(30, background=(255, 0, 0))
    assert turned.size == (math.ceil(60 * math.cos(math.pi / 6) + 40 * 0.5 - 1e-6),
                           math.ceil(60 * 0.5 + 40 * math.cos(math.pi / 6) - 1e-6))
    t = np.asarray(turned)
    assert (t[0, 0] == (255, 0, 0)).all() and (t[t.shape[0] // 2, t.shape[1] // 2] == 0).all()
    # Anti-aliased edges mix picture and background; nearest-pixel ones never do.
    assert len({tuple(p) for p in t.reshape(-1, 3)}) > 2
    hard = np.asarray(img.rotate(30, background=(255, 0, 0), antialias=False))
    assert {tuple(p) for p in hard.reshape(-1, 3)} == {(0, 0, 0), (255, 0, 0)}
    assert img.rotate(30, expand=False).size == (60, 40)


def test_grey_weights_the_channels():
    a = noise(5, 6, 4)
    got = np.asarray(pictora.Image.from_array(a).grey())
    r, g, b = (a[..., k].astype(int) for k in range(3))
    grey = (299 * r + 587 * g + 114 * b + 500) // 1000
    assert (got[..., :3] == grey[..., None]).all() and (got[..., 3] == a[..., 3]).all()


# ---- blurs ----

def test_box_blur_is_the_truncated_mean_of_the_clipped_window():
    a = noise(12, 15)
    r = 2
    padded = np.zeros((12 + 2 * r, 15 + 2 * r, 3))
    count = np.zeros((12 + 2 * r, 15 + 2 * r, 1))
    padded[r:-r, r:-r] = a
    count[r:-r, r:-r] = 1
    win = lambda m: sum(m[dy:dy + 12, dx:dx + 15] for dy in range(2 * r + 1) for dx in range(2 * r + 1))
    want = np.floor(win(padded) / win(count))
    assert (np.asarray(pictora.Image.from_array(a).blur(r)) == want).all()
    assert (np.asarray(pictora.Image.from_array(a).blur(0)) == a).all()


def test_gaussian_blur_matches_a_separable_convolution():
    a = noise(20, 25)
    sigma = 1.7
    r = math.ceil(3 * sigma)
    k = np.exp(-np.arange(-r, r + 1) ** 2 / (2 * sigma * sigma))
    k /= k.sum()
    f = a.astype(float)
    rows = sum(k[i + r] * f[:, np.clip(np.arange(25) + i, 0, 24)] for i in range(-r, r + 1))
    want = sum(k[i + r] * rows[np.clip(np.arange(20) + i, 0, 19)] for i in range(-r, r + 1))
    got = np.asarray(pictora.Image.from_array(a).gaussian_blur(sigma)).astype(float)
    assert np.abs(got - want).max() <= 1


# ---- text ----

def ink_box(before, after):
    ys, xs = np.nonzero((before != after).any(axis=2))
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


@pytest.mark.parametrize("anchor", ["top-left", "top", "top-right", "left", "centre", "right",
                                    "bottom-left", "bottom", "bottom-right"])
def test_anchors_place_the_measured_text_exactly_at_the_margins(anchor):
    W, H, margin = 220, 90, 12
    base = np.zeros((H, W, 3), np.uint8)
    w, h, baseline = pictora.measure_text("Pictora Ág", size=26)
    assert 0 < baseline <= h
    out = np.asarray(pictora.Image.from_array(base).text("Pictora Ág", size=26, anchor=anchor,
                                                         margin=margin))
    left, top, right, bottom = ink_box(base, out)
    assert (right - left, bottom - top) == (w, h)
    column, row = divmod(["top-left", "top", "top-right", "left", "centre", "right",
                          "bottom-left", "bottom", "bottom-right"].index(anchor), 3)[::-1]
    assert left == [margin, (W - w) // 2, W - margin - w][column]
    assert top == [margin, (H - h) // 2, H - margin - h][row]


def test_text_at_x_y_and_its_soft_shadow():
    base = np.full((80, 200, 3), 255, np.uint8)
    img = pictora.Image.from_array(base)
    out = np.asarray(img.text("Mark", size=30, colour=(0, 0, 255), x=20, y=15))
    assert ink_box(base, out)[:2] == (20, 15)
    # A white line on white shows only its shadow: blurred, it spreads past the ink and has
    # many grey levels; unblurred it is the ink's own shape.
    soft = np.asarray(img.text("Mark", size=30, colour=(255, 255, 255), x=20, y=15,
                               shadow=pictora.Shadow(dx=3, dy=3, blur=3, opacity=100)))
    hard = np.asarray(img.text("Mark", size=30, colour=(255, 255, 255), x=20, y=15,
                               shadow=pictora.Shadow(dx=3, dy=3, blur=0, opacity=100)))
    w, h, _ = pictora.measure_text("Mark", size=30)
    sl, st, sr, sb = ink_box(base, soft)
    assert ink_box(base, hard) == (23, 18, 23 + w, 18 + h)
    assert sl <= 23 - 6 and sr >= 23 + w + 6
    assert len(np.unique(soft[..., 0])) > 60
    assert hard.min() == 0 and soft.min() > 0


def test_text_uses_fallback_faces():
    w, h, _ = pictora.measure_text("图像 Pictora", size=24)
    latin, _, _ = pictora.measure_text(" Pictora", size=24)
    assert w > latin + 30


# ---- overlay ----

def numpy_over(base, mark, x, y, opacity):
    out = base.astype(float).copy()
    a = mark[..., 3:4] / 255.0 * opacity / 100
    region = out[y:y + mark.shape[0], x:x + mark.shape[1]]
    region[:] = mark[..., :3] * a + region * (1 - a)
    return np.floor(out + 0.5)


def test_overlay_alpha_and_opacity_match_numpy():
    base, mark = noise(30, 40), noise(10, 20, 4, seed=2)
    got = np.asarray(pictora.Image.from_array(base).overlay(
        pictora.Image.from_array(mark), x=5, y=7, opacity=70)).astype(int)
    assert np.abs(got - numpy_over(base, mark, 5, 7, 70)).max() <= 1


def test_overlay_scaled_to_a_fraction_and_anchored():
    base, mark = noise(60, 80), noise(8, 16, 4, seed=3)
    mark[..., 3] = np.maximum(mark[..., 3], 128)  # colours of near-transparent pixels are moot
    got = np.asarray(pictora.Image.from_array(base).overlay(
        pictora.Image.from_array(mark), width=0.25, anchor="top-right", margin=4)).astype(int)
    pre = mark.astype(float)
    pre[..., :3] = np.floor(pre[..., :3] * pre[..., 3:4] / 255 + 0.5)
    scaled = numpy_resize(pre, 20, 10, "lanczos3")
    alpha = scaled[..., 3:4]
    scaled[..., :3] = np.where(alpha > 0, np.minimum(np.floor(scaled[..., :3] * 255 / np.maximum(alpha, 1) + 0.5), 255), 0)
    want = numpy_over(base, scaled, 80 - 4 - 20, 4, 100)
    assert np.abs(got - want).max() <= 1


def test_overlay_key_colour_and_mask():
    base = np.zeros((10, 10, 3), np.uint8)
    mark = np.full((4, 4, 3), 200, np.uint8)
    mark[0, 0] = (1, 2, 3)
    mask = np.zeros((4, 4, 3), np.uint8)
    mask[:, 2:] = 255
    out = np.asarray(pictora.Image.from_array(base).overlay(
        pictora.Image.from_array(mark), x=0, y=0, key_colour=(1, 2, 3)))
    assert (out[0, 0] == 0).all() and (out[1, 1] == 200).all()
    out = np.asarray(pictora.Image.from_array(base).overlay(
        pictora.Image.from_array(mark), x=0, y=0, mask=pictora.Image.from_array(mask)))
    assert (out[:4, :2] == 0).all() and (out[:4, 2:4] == 200).all()
