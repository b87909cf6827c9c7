-- Seed burst: every wave sends six seeds outwards; each slows down, waits
-- its turn and bursts into a ring of petals. A hunter follows every wave
-- and fires a short burst at the ship before it drops away.

local seeds = 6

function top()
  local t = getTurn()
  if t >= 480 then
    quit()
    return
  end
  if t % 80 ~= 0 then
    return
  end
  local base = t * 0.37
  for i = 0, seeds - 1 do
    local d = base + i * 2 * math.pi / seeds
    fire(math.sin(d) * 1.2, -math.cos(d) * 1.2, "seed", i)
  end
  fire(0, 0.5, "hunter", 3)
end

-- n: the seed's place in its wave; later places bloom later.
function seed(n)
  local t = getTurn()
  if t < 20 then
    setSpeed(getSpeedX() * 0.92, getSpeedY() * 0.92)
  elseif t == 20 + n * 4 then
    local petals = 10
    for i = 0, petals - 1 do
      local d = i * 2 * math.pi / petals + n * 0.3
      fire(math.sin(d) * 0.9, -math.cos(d) * 0.9)
    end
    vanish()
  end
end

-- n: how many aimed shots the hunter fires, six turns apart.
function hunter(n)
  local t = getTurn() - 40
  if t < 0 then
    return
  end
  if t < n * 6 then
    if t % 6 == 0 then
      local a = getPlayerAngle()
      fire(math.sin(a) * 2, -math.cos(a) * 2)
    end
    return
  end
  setSpeed(0, 1.5)
  quit()
end
